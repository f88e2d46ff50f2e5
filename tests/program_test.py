#!/usr/bin/env python3
"""Drives the built program through pipes and a terminal, as a person or a script would.

Usage: program_test.py PROGRAM [--emulator CMD] [--crlf] [--timeout SECONDS]
                       [--runs-here CHECK] [unittest arguments...]

With --runs-here, CHECK is run first: when it exits with 77, the program cannot run on
this processor (a build pinned to a scan kernel the processor lacks), and so the tests
are skipped, with the same status.
"""
import argparse
import os
import pty
import random
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from emulation import Silent, once_more_if_silent

COMMAND = []  # the emulator, if any, then the program
EMULATED = False
LINE_END = b"\n"
TIMEOUT = 60  # seconds for one run; generous for an emulator on a loaded machine


def out(text):
    """Output as the program writes it on this platform."""
    return text.replace(b"\n", LINE_END)


def transcript(counts):
    return out(b"Epic Velmora Solver\n> " + b"".join(b"%d\n> " % c for c in counts))


def run(stdin_bytes, *args, **kwargs):
    """Runs the program on `stdin_bytes` (None: input at its end from the start)."""
    if stdin_bytes is None:
        kwargs["stdin"] = subprocess.DEVNULL
    else:
        kwargs["input"] = stdin_bytes

    def attempt():
        try:
            result = subprocess.run(COMMAND + list(args), capture_output=True, timeout=TIMEOUT,
                                    **kwargs)
        except subprocess.TimeoutExpired as timeout:
            if not (timeout.stdout or timeout.stderr):
                raise Silent(f"nothing within {TIMEOUT:g} s") from None
            raise
        if not (result.stdout or result.stderr) and result.returncode != 0:
            raise Silent(f"nothing, and status {result.returncode}")
        return result
    return once_more_if_silent(attempt, EMULATED)


def started(**options):
    """The program started with its input and output piped, and its banner read from it."""
    def attempt():
        process = subprocess.Popen(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   **options)
        try:
            return process, read_until(process.stdout, transcript([]))
        except Silent:
            end(process)
            raise
    return once_more_if_silent(attempt, EMULATED)


def end(process):
    """Ends the program if it still runs, and closes its pipes."""
    process.kill()
    process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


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
        result = run(None)
        self.assertEqual(result.stdout, transcript([]))
        self.assertEqual(result.returncode, 0)


# Tokens and their counts, one row for each way the rules can go.
TABLE = [(b"0", 0), (b"000", 0), (b"5", 1), (b"1200", 2), (b"1002", 4), (b"0100", 1),
         (b"007", 1), (b"100.", 3), (b"12.30", 4), (b"0012.50", 4), (b"1200.0", 5),
         (b"3.14159", 6), (b"0.0050", 2), (b"00.50", 2), (b".5", 1), (b"0.000", 0), (b"0.", 0),
         (b".", 0), (b"1.2.3", 4), (b"0.5.0", 3), (b"-5", 2), (b"+7", 2), (b"-0.5", 3),
         (b"1,5", 3), (b"1e5", 3), (b"abc", 3), (b"Exit", 4), (b"exits", 5),
         (b"0." + b"0" * 69996 + b"50", 2), (b"1" + b"0" * 100000 + b".", 100001)]


class Sessions(unittest.TestCase):
    """A few whole sessions that between them take every path through the program, for
    an emulator that takes a long time to start each one."""

    def assert_session(self, stdin_bytes, counts, status):
        result = run(stdin_bytes)
        self.assertEqual(result.stdout, transcript(counts))
        self.assertEqual(result.returncode, status)

    def test_until_exit(self):
        # The table with every separator and line end, the last two tokens longer than
        # an input block; tokens after "exit" get no answer.
        separators = [b"\r\n", b" ", b"\n", b"\t", b"  \r\n\r\n", b"\v", b"\f", b"\r"]
        stdin_bytes = b"".join(token + separators[i % len(separators)]
                               for i, (token, _) in enumerate(TABLE))
        self.assert_session(stdin_bytes + b"9 exit 5 6\r\n7\r\n",
                            [count for _, count in TABLE] + [1], 0)

    def test_until_a_nul_byte(self):
        self.assert_session(b"12 0.50\r\n7\x0034\r\nexit\r\n", [2, 2, 1], 1)

    def test_until_the_end_of_input(self):
        self.assert_session(b"1.0 007\r\n1e5", [2, 1, 3], 0)


class Interactive(unittest.TestCase):
    """A person types a line and waits for the answer before typing the next."""

    def test_answer_and_prompt_appear_before_the_next_line(self):
        process, seen = started()
        try:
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
            end(process)


def first_output(process):
    """The first bytes the program writes to its piped output; Silent when none came."""
    if select.select([process.stdout], [], [], TIMEOUT)[0]:
        chunk = os.read(process.stdout.fileno(), 65536)
        if chunk:
            return chunk
        seen = "its output ended before a byte of it"
    else:
        seen = f"nothing within {TIMEOUT:g} s"
    end(process)
    raise Silent(seen)


def read_until(stream, expected, seen=b""):
    """Reads `stream` until it has produced `expected`; fails on a timeout, and is Silent
    when nothing at all came."""
    deadline = time.monotonic() + TIMEOUT
    while seen != expected:
        if not expected.startswith(seen):
            raise AssertionError(f"got {seen!r}, expected {expected!r}")
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
            if not seen:
                raise Silent(f"nothing within {TIMEOUT:g} s")
            raise AssertionError(f"timed out with {seen!r}, waiting for {expected!r}")
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            if not seen:
                raise Silent("its output ended before a byte of it")
            raise AssertionError(f"output ended at {seen!r}, expected {expected!r}")
        seen += chunk
    return seen


class Colour(unittest.TestCase):
    """Bright green on a terminal; not one extra byte anywhere else."""

    def test_terminal_gets_the_colour_before_the_banner(self):
        if LINE_END != b"\n":
            self.skipTest("the emulator's console draws colour itself")

        def attempt():
            controller, terminal = pty.openpty()
            process = subprocess.Popen(COMMAND, stdin=subprocess.DEVNULL, stdout=terminal)
            os.close(terminal)
            seen = b""
            try:
                while True:
                    ready = select.select([controller], [], [], TIMEOUT)[0]
                    if not ready and not seen:
                        end(process)
                        raise Silent(f"nothing within {TIMEOUT:g} s")
                    self.assertTrue(ready, f"timed out with {seen!r}")
                    try:
                        chunk = os.read(controller, 4096)
                    except OSError:  # the terminal closes when the program ends
                        break
                    if not chunk:
                        break
                    seen += chunk
            finally:
                os.close(controller)
            status = process.wait(timeout=TIMEOUT)
            if not seen and status != 0:
                raise Silent(f"nothing, and status {status}")
            return seen, status
        seen, status = once_more_if_silent(attempt, EMULATED)
        self.assertEqual(status, 0)
        self.assertEqual(seen, b"\x1b[0;92;40mEpic Velmora Solver\r\n> ")

    def test_pipe_gets_plain_text(self):
        result = run(b"5\nexit\n")
        self.assertEqual(result.stdout, transcript([1]))


def count_by_the_rules(token):
    lead = len(token) - len(token.lstrip(b"0"))
    point = token.find(b".")
    if point < 0:
        return len(token.strip(b"0"))
    if token[:point].strip(b"0"):
        return len(token) - 1 - lead
    fraction = token[point + 1:]
    return len(fraction.lstrip(b"0"))


def expected_run(stdin_bytes):
    """The output and status the rules give for `stdin_bytes`."""
    if LINE_END != b"\n":
        stdin_bytes = stdin_bytes.split(b"\x1a")[0]  # text-mode input ends at Ctrl-Z
    counts, status = [], 0
    for token in stdin_bytes.replace(b"\0", b" \0 ").split():
        if token == b"\0" or token == b"exit":
            status = 1 if token == b"\0" else 0
            break
        counts.append(count_by_the_rules(token))
    return transcript(counts), status


class Hostile(unittest.TestCase):
    """Any bytes, any timing: the program answers what the rules say and always ends."""

    def assert_answers(self, stdin_bytes):
        result = run(stdin_bytes)
        output, status = expected_run(stdin_bytes)
        self.assertEqual(result.stdout, output)
        self.assertEqual(result.returncode, status)

    def test_random_bytes(self):
        rng = random.Random(5)
        for with_nul in (False, True):
            for size in (10, 1000, 200_000):
                with self.subTest(with_nul=with_nul, size=size):
                    alphabet = bytes(range(256)) if with_nul else bytes(range(1, 256))
                    noise = bytes(rng.choice(alphabet) for _ in range(size))
                    self.assert_answers(noise)
                    digits = bytes(rng.choice(b"000.123 \n\t\r-e" + noise[:3])
                                   for _ in range(size))
                    self.assert_answers(digits)

    def test_tokens_at_and_past_each_block_size(self):
        tokens = []
        for size in (8191, 8192, 8193, 65535, 65536, 65537, 131072, 131073):
            for offset in (0, 1, 7):
                tokens.append(b"5" * offset)
                tokens.append(b"1" + b"0" * (size - 2) + b"2")
                tokens.append(b"0." + b"0" * (size - 3) + b"7")
        self.assert_answers(b" ".join(token for token in tokens if token))
        self.assert_answers(b"\n".join(token for token in tokens if token) + b"\nexit")

    def test_input_one_byte_at_a_time(self):
        session = b"12 3.40\n\n 0.0050\r\n1e10 exi"
        process, seen = started()
        with process:
            for byte in session:
                process.stdin.write(bytes([byte]))
                process.stdin.flush()
                time.sleep(0.002)
            output, _ = process.communicate(timeout=TIMEOUT)
        self.assertEqual(seen + output, transcript([2, 3, 2, 3, 3]))
        self.assertEqual(process.returncode, 0)

    def test_exit_split_across_two_reads(self):
        process, seen = started()
        with process:
            process.stdin.write(b"1 ex")
            process.stdin.flush()
            seen = read_until(process.stdout, transcript([1]), seen)
            process.stdin.write(b"it 2\n")
            process.stdin.close()
            self.assertEqual(process.wait(timeout=TIMEOUT), 0)
            self.assertEqual(seen + process.stdout.read(), transcript([1]))

    def test_output_closed_early(self):
        with tempfile.TemporaryFile() as big:
            big.write(b"1.5 20 300\n" * 2_000_000)
            for ignore_sigpipe in (False, True):
                with self.subTest(ignore_sigpipe=ignore_sigpipe):
                    setup = (lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) \
                        if ignore_sigpipe else None

                    def attempt():
                        big.seek(0)
                        with subprocess.Popen(COMMAND, stdin=big, stdout=subprocess.PIPE,
                                              preexec_fn=setup) as process:
                            head = first_output(process)[:10]
                            process.stdout.close()
                            return head, process.wait(timeout=TIMEOUT)
                    head, status = once_more_if_silent(attempt, EMULATED)
                    self.assertEqual(head, out(b"Epic Velmora Solver\n")[:10])
                    # Ended by the signal, or by the failed write when it is ignored.
                    self.assertIn(status, (-signal.SIGPIPE, 2))

    def test_slow_reader_gets_every_answer_in_order(self):
        session = b"".join(b"%d.%d0 " % (i, i) for i in range(30000)) + b"exit\n"
        with tempfile.TemporaryFile() as stdin:
            stdin.write(session)

            def attempt():
                stdin.seek(0)
                process = subprocess.Popen(COMMAND, stdin=stdin, stdout=subprocess.PIPE)
                return process, first_output(process)
            process, output = once_more_if_silent(attempt, EMULATED)
        with process:
            while chunk := process.stdout.read(4096):
                output += chunk
                time.sleep(0.0005)
            self.assertEqual(process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(output, expected_run(session)[0])

    def test_standard_input_closed(self):
        result = run(None, preexec_fn=lambda: os.close(0))
        self.assertEqual(result.stdout, transcript([]))
        self.assertEqual(result.returncode, 3)


class Blocks(unittest.TestCase):
    """Several MiB from a file or a pipe, into a file or a pipe: every block boundary,
    line end and Ctrl+Z (which ends text-mode input on Windows) where it falls."""

    BLOCK = 64 * 1024

    @classmethod
    def setUpClass(cls):
        rng = random.Random(12)
        tokens = [b"0.0050", b"1200", b"-0.5", b"1e5", b"12.30", b"007", b"100.", b".5"]
        separators = [b"\r\n", b" ", b"\r", b"\t", b"\r\n\r\n", b"  "]
        parts, size = [], 0
        while size < 4 << 20:
            part = rng.choice(tokens) + rng.choice(separators)
            parts.append(part)
            size += len(part)
        cls.session = b"".join(parts)

    def sessions(self):
        """The session as it is, and with a Ctrl+Z in the middle of a block, just before
        a block boundary and just after one."""
        yield "no Ctrl+Z", self.session
        for name, at in [("mid-block", 3 * self.BLOCK + 1234), ("before a boundary", 20 * self.BLOCK - 1),
                         ("at a boundary", 40 * self.BLOCK)]:
            yield f"Ctrl+Z {name}", self.session[:at] + b"\x1a" + self.session[at:]

    def assert_run(self, stdin_bytes, expected, stdin_kind, stdout_kind):
        def attempt():
            with tempfile.TemporaryFile() as stdin_file, tempfile.TemporaryFile() as stdout_file:
                stdin_file.write(stdin_bytes)
                stdin_file.seek(0)
                with subprocess.Popen(
                        COMMAND, stdin=stdin_file if stdin_kind == "file" else subprocess.PIPE,
                        stdout=stdout_file if stdout_kind == "file" else subprocess.PIPE) as process:
                    try:
                        output, _ = process.communicate(
                            None if stdin_kind == "file" else stdin_bytes, timeout=TIMEOUT)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        output, _ = process.communicate()
                if stdout_kind == "file":
                    stdout_file.seek(0)
                    output = stdout_file.read()
            if not output and process.returncode != 0:
                raise Silent(f"nothing, and status {process.returncode}")
            return output, process.returncode
        output, status = once_more_if_silent(attempt, EMULATED)
        self.assertEqual(output, expected[0])
        self.assertEqual(status, expected[1])

    def test_every_way_in_and_out(self):
        for name, stdin_bytes in self.sessions():
            expected = expected_run(stdin_bytes)
            for stdin_kind in ("file", "pipe"):
                for stdout_kind in ("file", "pipe"):
                    with self.subTest(name, stdin=stdin_kind, stdout=stdout_kind):
                        self.assert_run(stdin_bytes, expected, stdin_kind, stdout_kind)


def main():
    global COMMAND, EMULATED, LINE_END, TIMEOUT
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--crlf", action="store_true")
    parser.add_argument("--timeout", type=float, default=TIMEOUT)
    parser.add_argument("--runs-here", default="")
    options, rest = parser.parse_known_args()
    if options.runs_here:
        check = subprocess.run(options.runs_here.split(";"), capture_output=True, text=True)
        if check.returncode == 77:
            print("skipped:", check.stdout.strip())
            sys.exit(77)
    COMMAND = options.emulator.split(";") if options.emulator else []
    COMMAND.append(options.program)
    EMULATED = bool(options.emulator)
    LINE_END = b"\r\n" if options.crlf else b"\n"
    TIMEOUT = options.timeout
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
