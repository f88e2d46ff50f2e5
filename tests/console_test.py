#!/usr/bin/env python3
"""Types at the Windows program in a terminal, as a person would at a console, and reads
the screen: the program runs under wine, which shows it the terminal as a Windows
console that edits the lines itself and draws the program's colours.

Usage: console_test.py PROGRAM --emulator CMD [--timeout SECONDS] [unittest arguments...]
Needs pexpect and pyte; shares the terminal of terminal_test.py.
"""
import argparse
import shlex
import sys
import unittest

import terminal_test
from terminal_test import BACKSPACE, BANNER, DELETE, END, HOME, LEFT, UP

COMMAND = []  # the emulator, then the program
TIMEOUT = 60  # seconds to wait for the screen; an emulated wine takes a minute to start
CTRL_Z = "\x1a"


class Console(unittest.TestCase):
    def start(self, command=None, after=None):
        terminal = terminal_test.start(command or COMMAND, [BANNER, ">"], after)
        self.addCleanup(terminal.close)
        return terminal

    def assert_bright_green(self, terminal, rows):
        for row in range(rows):
            for character in terminal.screen.buffer[row].values():
                if character.data != " ":
                    self.assertEqual((character.fg, character.bold), ("green", True), row)

    def test_a_session_from_start_to_exit(self):
        terminal = self.start()
        # The prompt is on the screen before each wait for a line.
        terminal.type("100\r", [BANNER, "> 100", "1", ">"])
        terminal.type("2.50\r", [BANNER, "> 100", "1", "> 2.50", "3", ">"])
        self.assert_bright_green(terminal, 6)
        terminal.type("exit\r", [BANNER, "> 100", "1", "> 2.50", "3", "> exit"])
        self.assertEqual(terminal.status(), (0, None))

    def test_several_numbers_on_a_line_are_answered_in_turn(self):
        terminal = self.start()
        terminal.type("1.0 007 0.0050\r", [BANNER, "> 1.0 007 0.0050", "2", "> 1", "> 2", ">"])
        self.assert_bright_green(terminal, 6)

    def test_a_blank_line_adds_no_prompt(self):
        terminal = self.start()
        # The console moves to the next line; the next number is typed there.
        terminal.type("\r5\r", [BANNER, ">", "5", "1", ">"])

    def test_the_consoles_own_editing(self):
        terminal = self.start()
        terminal.type("12" + LEFT + "5", [BANNER, "> 152"])
        terminal.type(LEFT + ".\r", [BANNER, "> 1.52", "3", ">"])
        terminal.type("23" + HOME + "1" + END + "45", [BANNER, "> 1.52", "3", "> 12345"])
        terminal.type(LEFT + DELETE + BACKSPACE + "\r", [BANNER, "> 1.52", "3", "> 123", "3", ">"])

    def test_up_recalls_the_last_line(self):
        terminal = self.start()
        terminal.type("0.0050\r", [BANNER, "> 0.0050", "2", ">"])
        terminal.type(UP, [BANNER, "> 0.0050", "2", "> 0.0050"])
        terminal.type(BACKSPACE + "7\r", [BANNER, "> 0.0050", "2", "> 0.0057", "2", ">"])

    def test_ctrl_z_then_enter_ends_the_input(self):
        # wine's console leaves Ctrl+Z to the terminal, whose suspend key it is: with that
        # key off, the console gets it, shows it, and Enter ends the input, as on Windows.
        program = shlex.join(COMMAND)
        terminal = self.start(["sh", "-c", f"stty susp undef; exec {program}"])
        terminal.type("5\r", [BANNER, "> 5", "1", ">"])
        terminal.type(CTRL_Z, [BANNER, "> 5", "1", "> ^Z"])
        terminal.child.send("\r")
        self.assertEqual(terminal.status(), (0, None))
        self.assertEqual(terminal.lines(), [BANNER, "> 5", "1", "> ^Z"])

    def test_ctrl_z_is_the_terminals_suspend_key(self):
        # In a session without job control the terminal's stop is dropped: the console
        # never sees the key, and the line goes on.
        terminal = self.start()
        terminal.type("12", [BANNER, "> 12"])
        terminal.type(CTRL_Z + "\r", [BANNER, "> 12", "2", ">"])
        terminal.type("exit\r", [BANNER, "> 12", "2", "> exit"])
        self.assertEqual(terminal.status(), (0, None))

    def test_the_terminal_is_as_it_was_afterwards(self):
        program = shlex.join(COMMAND)
        terminal = self.start(["sh", "-c", f"{program}; echo status $?; stty -a"],
                              after="status ")
        terminal.child.send("exit\r")
        terminal.status()
        screen = " ".join(terminal.lines())
        self.assertIn("status 0", screen)
        for mode in ["icanon", "echo", "icrnl", "isig", "ixon", "iexten", "opost"]:
            self.assertIn(mode, screen.split())


def main():
    global COMMAND, TIMEOUT
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--timeout", type=float, default=TIMEOUT)
    options, rest = parser.parse_known_args()
    COMMAND = options.emulator.split(";") + [options.program]
    TIMEOUT = terminal_test.TIMEOUT = options.timeout
    terminal_test.EMULATED = True
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
