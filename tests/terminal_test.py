#!/usr/bin/env python3
"""Types at the built program in a terminal, as a person would, and reads the screen it
draws: line editing, recalled lines, the end of input and an interrupt; the line editor
loaded only when both streams are a terminal, and the program without it.

Usage: terminal_test.py PROGRAM [--emulator CMD] [unittest arguments...]
Needs pexpect, to drive a pseudo-terminal, and pyte, a terminal emulator.
"""
import argparse
import itertools
import os
import pty
import select
import shlex
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect
import pyte

from emulation import Silent, once_more_if_silent

COMMAND = []  # the emulator, if any, then the program
EMULATED = False
TIMEOUT = 30  # seconds to wait for the screen to show what is expected
UP, LEFT, HOME, END, DELETE = "\x1b[A", "\x1b[D", "\x1b[H", "\x1b[F", "\x1b[3~"
BACKSPACE = "\x7f"
CTRL_A, CTRL_C, CTRL_D, CTRL_K = "\x01", "\x03", "\x04", "\x0b"
ROWS, COLUMNS = 24, 60


class Terminal:
    """The program in a terminal of its own, and the screen as it stands."""

    def __init__(self, command, **environment):
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        # The terminal that pyte emulates, whatever the one the tests run from.
        environment = dict(os.environ, TERM="xterm", **environment)
        self.child = pexpect.spawn(command[0], command[1:], dimensions=(ROWS, COLUMNS),
                                   env=environment)

    def lines(self):
        """The screen's lines down to the last that holds anything."""
        lines = [line.rstrip() for line in self.screen.display]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def read(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                self.stream.feed(self.child.read_nonblocking(4096, timeout=0.05))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                return False
        return True

    def wait_for(self, lines, after=None):
        """Waits until the screen shows `lines`, so that keys typed next reach the line
        editor rather than run ahead of it. Silent when nothing of the program's is on
        the screen: no line, or none before the first that starts with `after`, which a
        shell running the program writes once it has ended."""
        deadline = time.monotonic() + TIMEOUT
        ended = False
        while self.lines() != lines and time.monotonic() < deadline:
            if not self.read(0.05):
                ended = True
                break
        program_lines = self.lines()
        if after:
            program_lines = list(itertools.takewhile(lambda line: not line.startswith(after),
                                                     program_lines))
        if not program_lines:
            raise Silent("the program ended with nothing on the screen" if ended else
                         f"nothing on the screen within {TIMEOUT:g} s")
        if self.lines() != lines:
            raise AssertionError(f"the screen shows {self.lines()}, expected {lines}")

    def type(self, keys, then):
        self.child.send(keys)
        self.wait_for(then)

    def status(self):
        while self.read(0.05):
            pass
        self.child.wait()
        return self.child.exitstatus, self.child.signalstatus

    def close(self):
        self.child.close(force=True)


def start(command, lines, after=None, **environment):
    """The program started in a terminal of its own, once the screen shows `lines`
    (`after` as for Terminal.wait_for)."""
    def attempt():
        terminal = Terminal(command, **environment)
        try:
            terminal.wait_for(lines, after)
        except BaseException:
            terminal.close()
            raise
        return terminal
    return once_more_if_silent(attempt, EMULATED)


BANNER = "Epic Velmora Solver"


class LineEditing(unittest.TestCase):
    def setUp(self):
        self.terminal = start(COMMAND, [BANNER, ">"])
        self.addCleanup(self.terminal.close)

    def test_recall_the_last_line_and_answer_it_again(self):
        self.terminal.type("0.0050\r", [BANNER, "> 0.0050", "2", ">"])
        self.terminal.type(UP, [BANNER, "> 0.0050", "2", "> 0.0050"])
        self.terminal.type("\r", [BANNER, "> 0.0050", "2", "> 0.0050", "2", ">"])

    def test_edit_in_the_middle_of_a_line(self):
        self.terminal.type("12" + LEFT + "5", [BANNER, "> 152"])
        self.terminal.type(LEFT + ".\r", [BANNER, "> 1.52", "3", ">"])

    def test_home_end_delete_and_backspace(self):
        self.terminal.type("23" + HOME + "1" + END + "45", [BANNER, "> 12345"])
        self.terminal.type(LEFT + DELETE + BACKSPACE + "\r", [BANNER, "> 123", "3", ">"])

    def test_delete_the_line_and_type_again_after_the_prompt(self):
        self.terminal.type("9999" + CTRL_A + CTRL_K, [BANNER, ">"])
        self.terminal.type("1200\r", [BANNER, "> 1200", "2", ">"])

    def test_a_blank_line_adds_no_prompt(self):
        self.terminal.type("\r", [BANNER, ">"])
        self.terminal.type("5\r", [BANNER, ">", "5", "1", ">"])

    def test_several_tokens_on_a_line_then_one_prompt(self):
        self.terminal.type("1.0 007\r", [BANNER, "> 1.0 007", "2", "> 1", ">"])
        self.terminal.type("exit\r", [BANNER, "> 1.0 007", "2", "> 1", "> exit"])
        self.assertEqual(self.terminal.status(), (0, None))

    def test_end_of_input_ends_on_a_new_line(self):
        # Ctrl+D deletes in a line, and ends the input on an empty one.
        self.terminal.type("52" + LEFT + CTRL_D + "\r", [BANNER, "> 5", "1", ">"])
        self.terminal.child.send(CTRL_D)
        self.assertEqual(self.terminal.status(), (0, None))
        self.assertEqual(self.terminal.lines(), [BANNER, "> 5", "1", ">"])
        self.assertEqual((self.terminal.screen.cursor.x, self.terminal.screen.cursor.y), (0, 4))

    def test_text_stays_bright_green_through_editing(self):
        self.terminal.type("123" + LEFT + CTRL_A + "4\r", [BANNER, "> 4123", "4", ">"])
        for row in range(4):
            for character in self.terminal.screen.buffer[row].values():
                if character.data != " ":
                    self.assertEqual((character.fg, character.bold), ("green", True), row)


class Interrupt(unittest.TestCase):
    def test_ctrl_c_leaves_the_terminal_as_it_was(self):
        # A shell runs the program, then reports the terminal's modes.
        script = f"trap 'echo interrupted' INT; {shlex.join(COMMAND)}; stty -a"
        terminal = start(["sh", "-c", script], [BANNER, ">"], after="speed ")
        self.addCleanup(terminal.close)
        terminal.child.send("12" + CTRL_C)
        terminal.status()
        modes = " ".join(terminal.lines()).split()
        self.assertIn("interrupted", modes)
        for mode in ["icanon", "echo", "icrnl", "isig"]:
            self.assertIn(mode, modes)


class WithoutTheLineEditor(unittest.TestCase):
    def test_says_so_and_answers_lines_as_the_terminal_gives_them(self):
        # The loader finds a libedit that cannot be loaded before the system's.
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        open(os.path.join(folder.name, "libedit.so.2"), "wb").close()
        notice = "Velmora: line editing is off: libedit.so.2 cannot be loaded"
        terminal = start(COMMAND, [notice, BANNER, ">"], LD_LIBRARY_PATH=folder.name)
        self.addCleanup(terminal.close)
        terminal.type("2.50 1200\r", [notice, BANNER, "> 2.50 1200", "3", "> 2", ">"])
        terminal.type("exit\r", [notice, BANNER, "> 2.50 1200", "3", "> 2", "> exit"])
        self.assertEqual(terminal.status(), (0, None))


def libraries_once_started(stdin_is_terminal, stdout_is_terminal):
    """The files of the shared libraries the program has loaded by the time it has written
    its banner and waits for input."""
    return once_more_if_silent(lambda: libraries_loaded(stdin_is_terminal, stdout_is_terminal),
                               EMULATED)


def libraries_loaded(stdin_is_terminal, stdout_is_terminal):
    controller, terminal = pty.openpty()
    with subprocess.Popen(COMMAND, stdin=terminal if stdin_is_terminal else subprocess.PIPE,
                          stdout=terminal if stdout_is_terminal else subprocess.PIPE,
                          env=dict(os.environ, TERM="xterm")) as process:
        os.close(terminal)
        output = controller if stdout_is_terminal else process.stdout.fileno()
        try:
            seen = b""
            deadline = time.monotonic() + TIMEOUT
            while BANNER.encode() not in seen:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([output], [], [], remaining)[0]:
                    if not seen:
                        raise Silent(f"nothing within {TIMEOUT:g} s")
                    raise AssertionError(f"no banner, only {seen!r}")
                try:
                    chunk = os.read(output, 4096)
                except OSError:  # the terminal closes when the program ends
                    chunk = b""
                if not chunk:
                    if not seen:
                        raise Silent("its output ended before a byte of it")
                    raise AssertionError(f"no banner, only {seen!r}")
                seen += chunk
            with open(f"/proc/{process.pid}/maps") as maps:
                return {os.path.basename(line.split()[-1]) for line in maps
                        if ".so" in line.split()[-1]}
        finally:
            process.kill()
            os.close(controller)


class Loading(unittest.TestCase):
    def test_the_line_editor_is_loaded_only_when_both_streams_are_a_terminal(self):
        for stdin_is_terminal in (False, True):
            for stdout_is_terminal in (False, True):
                with self.subTest(stdin_is_terminal=stdin_is_terminal,
                                  stdout_is_terminal=stdout_is_terminal):
                    libraries = libraries_once_started(stdin_is_terminal, stdout_is_terminal)
                    editor = [name for name in libraries if name.startswith("libedit.so")]
                    self.assertEqual(bool(editor), stdin_is_terminal and stdout_is_terminal,
                                     sorted(libraries))


def main():
    global COMMAND, EMULATED
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--emulator", default="")
    options, rest = parser.parse_known_args()
    COMMAND = (options.emulator.split(";") if options.emulator else []) + [options.program]
    EMULATED = bool(options.emulator)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
