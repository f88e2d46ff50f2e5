#!/usr/bin/env python3
"""Tells an emulator that did not start a program from a program that started and then
answered wrongly.

Under wine, or qemu's user-mode emulation, a start of a program can fail before the
program runs: then nothing at all comes from it, where the programs tested here write from
their first moment (the console program its banner, a test program its first line). Such
a start is tried once more, and when nothing comes of the second either, the test fails as
the emulator's, saying what was seen. Anything at all from the program makes a failure the
program's own, reported at once; and without an emulator a start is never tried again.

Usage: emulation.py [--within SECONDS] COMMAND...
runs COMMAND (an emulator, a program and its arguments) as ctest's emulator for a test
program: its output passed through as it comes, the same start once more when it wrote
nothing at all and ended with a failing status or stayed silent for SECONDS, and its
status passed back.
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import time

WITHIN = 120  # seconds: nothing at all from a start for this long, and it has not started


class Silent(Exception):
    """A start of the program from which nothing at all came; its text says what was
    seen instead."""


class EmulatorDidNotStart(Exception):
    """Twice, nothing at all came from a start of the program under its emulator."""


def once_more_if_silent(attempt, emulated):
    """Returns what `attempt()` returns. Where it raises Silent, under an emulator it is
    tried once more, and silence again is the emulator's failure; without one, silence
    is the program's own failure, at once."""
    try:
        return attempt()
    except Silent as first:
        if not emulated:
            raise AssertionError(f"nothing at all came from the program: {first}") from None
        print(f"\nthe emulator did not start the program ({first}): once more",
              file=sys.stderr, flush=True)
        try:
            return attempt()
        except Silent as second:
            raise EmulatorDidNotStart(f"the emulator did not start the program, twice: "
                                      f"{first}; then {second}") from None


def describe_status(status):
    if status < 0:
        return f"ended by signal {signal.Signals(-status).name}"
    return f"status {status}"


def run_passing_output(command, within):
    """Runs `command` with its standard output and error passed through as they come;
    returns its status, or raises Silent when it wrote nothing at all and failed, or was
    silent for `within` seconds (then it is ended)."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    streams = {process.stdout.fileno(): sys.stdout.buffer,
               process.stderr.fileno(): sys.stderr.buffer}
    written = False
    while streams:
        waited = None if written else max(0, started + within - time.monotonic())
        ready = select.select(list(streams), [], [], waited)[0]
        if not ready:
            process.kill()
            process.wait()
            raise Silent(f"nothing within {within:g} s, and so it was ended")
        for descriptor in ready:
            chunk = os.read(descriptor, 65536)
            if not chunk:
                del streams[descriptor]
                continue
            written = True
            streams[descriptor].write(chunk)
            streams[descriptor].flush()
    status = process.wait()
    if not written and status != 0:
        raise Silent(f"nothing, {describe_status(status)} after "
                     f"{time.monotonic() - started:.2f} s")
    return status


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("Usage: ")[1].split("\n")[0])
    parser.add_argument("--within", type=float, default=WITHIN)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    if not options.command:
        parser.error("no command")
    try:
        status = once_more_if_silent(
            lambda: run_passing_output(options.command, options.within), emulated=True)
    except EmulatorDidNotStart as failure:
        print(failure, file=sys.stderr)
        sys.exit(125)
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
