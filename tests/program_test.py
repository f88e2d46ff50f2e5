#!/usr/bin/env python3
"""Drives the built program through pipes and a terminal, as a person or a script would.

Usage: program_test.py PROGRAM [--emulator CMD] [--crlf] [unittest arguments...]
"""
import argparse
import os
import pty
import select
import subprocess
import sys
import time
import unittest

COMMAND = []  # the emulator, if any, then the program
LINE_END = b"\n"
TIMEOUT = 60  # seconds; generous for an emulator on a loaded machine


def out(text):
    """Output as the program writes it on this platform."""
    return text.replace(b"\n", LINE_END)


def transcript(counts):
    return out(b"Epic Velmora Solver\n> " + b"".join(b"%d\n> " % c for c in counts))


def run(stdin_bytes, *args, **kwargs):
    return subprocess.run(COMMAND + list(args), input=stdin_bytes, capture_output=True,
                          timeout=TIMEOUT, **kwargs)


class Transcripts(unittest.TestCase):
    """Whole sessions piped in, compared byte for byte."""

    CASES = [
        ("the example session", b"100\n2.50\nexit\n", [1, 3], 0),
        ("several tokens on a line", b"1.0 007\nexit\n", [2, 1], 0),
        ("blank lines", b"\n\n  \n5\n\nexit\n", [1], 0),
        ("exit mid-line", b"1 exit 2\n3\n", [1], 0),
        ("exit first", b"exit\n", [], 0),
        ("look-alikes", b"Exit EXIT exits exit.\nexit\n", [4, 4, 5, 4], 0),
        ("last token at end of input", b"12 3.40", [2, 3], 0),
        ("end of input without exit", b"1\n2\n", [1, 1], 0),
        ("CRLF line ends", b"0.0050\r\n1200\r\nexit\r\n", [2, 2], 0),
        ("a NUL byte", b"12\x0034\nexit\n", [2], 1),
        ("a 253-byte token", b"1" * 253 + b"\nexit\n", [253], 0),
        ("a 70,000-byte token", b"0." + b"0" * 69996 + b"50\nexit\n", [2], 0),
    ]

    def test_sessions(self):
        for name, stdin_bytes, counts, status in self.CASES:
            with self.subTest(name):
                result = run(stdin_bytes)
                self.assertEqual(result.stdout, transcript(counts))
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stderr, b"")

    def test_a_16_mib_token(self):
        token = b"-" + b"0" * (16 << 20)
        result = run(token + b" 5\n")
        self.assertEqual(result.stdout, transcript([1, 1]))
        result = run(token + b".\n")
        self.assertEqual(result.stdout, transcript([(16 << 20) + 1]))

    def test_arguments_are_ignored(self):
        result = run(b"10.0\nexit\n", "--help", "exit", "7")
        self.assertEqual(result.stdout, transcript([3]))
        self.assertEqual(result.returncode, 0)

    def test_input_at_its_end_from_the_start(self):
        result = subprocess.run(COMMAND, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=TIMEOUT)
        self.assertEqual(result.stdout, transcript([]))
        self.assertEqual(result.returncode, 0)


class Interactive(unittest.TestCase):
    """A person types a line and waits for the answer before typing the next."""

    def test_answer_and_prompt_appear_before_the_next_line(self):
        process = subprocess.Popen(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            seen = read_until(process.stdout, transcript([]))
            for line, counts in [(b"100\n", [1]), (b"1.0 007\n", [1, 2, 1]),
                                 (b"\n", [1, 2, 1]), (b"0.0050\n", [1, 2, 1, 2])]:
                process.stdin.write(line)
                process.stdin.flush()
                seen = read_until(process.stdout, transcript(counts), seen)
            process.stdin.write(b"exit\n")
            process.stdin.close()
            self.assertEqual(process.wait(timeout=TIMEOUT), 0)
            self.assertEqual(seen + process.stdout.read(), transcript([1, 2, 1, 2]))
        finally:
            process.kill()
            process.wait()


def read_until(stream, expected, seen=b""):
    """Reads `stream` until it has produced `expected`; fails on a timeout."""
    deadline = time.monotonic() + TIMEOUT
    while seen != expected:
        if not expected.startswith(seen):
            raise AssertionError(f"got {seen!r}, expected {expected!r}")
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
            raise AssertionError(f"timed out with {seen!r}, waiting for {expected!r}")
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            raise AssertionError(f"output ended at {seen!r}, expected {expected!r}")
        seen += chunk
    return seen


class Colour(unittest.TestCase):
    """Bright green on a terminal; not one extra byte anywhere else."""

    def test_terminal_gets_the_colour_before_the_banner(self):
        if LINE_END != b"\n":
            self.skipTest("the emulator's console draws colour itself")
        controller, terminal = pty.openpty()
        process = subprocess.Popen(COMMAND, stdin=subprocess.DEVNULL, stdout=terminal)
        os.close(terminal)
        seen = b""
        while True:
            ready = select.select([controller], [], [], TIMEOUT)[0]
            self.assertTrue(ready, f"timed out with {seen!r}")
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal closes when the program ends
                break
            if not chunk:
                break
            seen += chunk
        os.close(controller)
        self.assertEqual(process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(seen, b"\x1b[0;92;40mEpic Velmora Solver\r\n> ")

    def test_pipe_gets_plain_text(self):
        result = run(b"5\nexit\n")
        self.assertEqual(result.stdout, transcript([1]))


def main():
    global COMMAND, LINE_END
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--crlf", action="store_true")
    options, rest = parser.parse_known_args()
    COMMAND = options.emulator.split(";") if options.emulator else []
    COMMAND.append(options.program)
    LINE_END = b"\r\n" if options.crlf else b"\n"
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
