"""What the tests of the installed module compare with: the console program and the plain
count, both built beside the wheel and named by the environment."""
import os
import subprocess

import pytest


def pytest_configure(config):
    config.addinivalue_line("markers", "long_token: one token of 100 MB, in constant memory")


def tool(name):
    path = os.environ.get(name)
    if not path:
        pytest.fail(f"{name} names no file: run these tests through ctest (the python preset)")
    return path


@pytest.fixture(scope="session")
def program_counts():
    """The console program's answers to a text, piped in; the program stops at a NUL byte
    (and at the token "exit", which the texts here avoid)."""
    program = tool("VELMORA_PROGRAM")

    def answers(text):
        result = subprocess.run([program], input=text, capture_output=True, check=False)
        assert result.returncode in (0, 1), result.stderr
        banner = b"Epic Velmora Solver\n> "
        assert result.stdout.startswith(banner)
        return [int(line) for line in result.stdout[len(banner):].split(b"\n> ") if line]

    return answers


@pytest.fixture(scope="session")
def plain_explain():
    """The plain rules' count and reason for each byte of each token, any bytes in them."""
    plain = tool("VELMORA_PLAIN_COUNT")

    def explain(tokens):
        records = b"".join(b"%d\n%s" % (len(token), token) for token in tokens)
        lines = subprocess.run([plain], input=records, capture_output=True,
                               check=True).stdout.decode().splitlines()
        return [(int(count), [int(reason) for reason in reasons])
                for count, reasons in (line.split(" ") for line in lines)]

    return explain


@pytest.fixture(scope="session")
def plain_numbers():
    """The C interface's figures and rounding of each (number, figures, ties to even) asked:
    (figures or -1, the rounded bytes or the error, a negative int)."""
    plain = tool("VELMORA_PLAIN_COUNT")

    def answers(asked):
        records = b"".join(b"%d %d %d\n%s" % (figures, 1 if even else 0, len(number), number)
                           for number, figures, even in asked)
        lines = subprocess.run([plain, "numbers"], input=records, capture_output=True,
                               check=True).stdout.split(b"\n")[:-1]
        results = []
        for line in lines:
            figures, rounded = line.split(b" ", 1)
            results.append((int(figures),
                            rounded[1:] if rounded.startswith(b"=") else int(rounded)))
        return results

    return answers
