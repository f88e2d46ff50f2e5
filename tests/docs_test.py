#!/usr/bin/env python3
"""The documents against what they describe: every one that states the counting rule says it
in the same words; README's examples are the program's own answers, its commands do what
it says, and it names the version as each ecosystem spells it; the packaging documents
name every workflow that makes a package; and every one that tells of rounding states its
rules in the same words, its examples the library's roundings.

Usage: docs_test.py PROGRAM LIBRARY [unittest arguments...]
(LIBRARY: the shared C library, libvelmora.so, which rounds the documents' examples)
"""
import ctypes
import html
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import release

SOURCE = release.SOURCE
PROGRAM = ""
LIBRARY = ""

# The rule, as every document says it.
RULE = ("A number is counted on its bytes exactly as typed: leading zeros, those before its "
        "first figure, never count, and a sign is a figure, so the zeros after it are not "
        "leading; a whole number's trailing zeros do not count, while with a point every zero "
        "after the first figure does; the first point never counts; every other byte counts, "
        "digit or not")


# The rules of numbers and their rounding, as every document that tells of rounding says
# them (the C header's, and each document's examples, around them).
ROUNDING = [
    "A number is an optional sign (+ or -), then digits with an optional point (12, 12., "
    "12.5, .5), then an optional exponent (e or E, an optional sign, digits). Any other text "
    "is not a number: no spaces, commas, inf, nan, hexadecimal, non-ASCII digits, or a "
    "second point.",
    "A number's figures are its mantissa's (the part before any exponent), without its "
    "sign, counted by the rules above",
    "the value is rounded exactly, at the Nth figure counted from its first non-zero digit; "
    "a tie goes away from zero (as schools teach), or to the even digit",
    "Any number of figures may be asked for; past the number's own, zeros are added.",
    "The result is written so that its own figures are exactly N, in the notation it was "
    "given",
]


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as file:
        return file.read()


def words(text):
    return re.sub(r"\s+", " ", text).strip()


def markdown(path):
    return words(read(path).replace("`", ""))


def roff(path):
    """A manual page's text: requests dropped, the words of font requests kept."""
    lines = []
    for line in read(path).splitlines():
        if line.startswith("."):
            request, _, rest = line.partition(" ")
            if request in (".B", ".I", ".BR", ".RB", ".IR", ".RI", ".BI", ".IB"):
                lines.append(rest.replace('"', ""))
            continue
        lines.append(line)
    text = " ".join(lines).replace("\\-", "-").replace("\\(dq", '"').replace("\\(aq", "'")
    return words(re.sub(r"\s+([,.;)])(?=\s|$)", r"\1", text.replace("( ", "(")))


def c_comment(path):
    comment = re.match(r"/\*(.*?)\*/", read(path), re.DOTALL).group(1)
    return words(re.sub(r"(?m)^\s*\* ?", "", comment)).replace('"', "")


def page(path):
    return words(html.unescape(re.sub(r"<[^>]+>", "", read(path))))


def debian_description():
    """The Debian package's description, from the strings packaging/CMakeLists.txt joins."""
    block = re.search(r'string\(JOIN "\\n" CPACK_PACKAGE_DESCRIPTION\n(.*?)\)\n',
                      read("packaging/CMakeLists.txt"), re.DOTALL).group(1)
    return words(" ".join(re.findall(r'"([^"]*)"', block)))


def c_comments(path):
    """Every comment of a C header, one after another."""
    comments = re.findall(r"/\*(.*?)\*/", read(path), re.DOTALL)
    return words(" ".join(re.sub(r"(?m)^\s*\* ?", "", comment) for comment in comments)
                 ).replace('"', "")


DOCUMENTS = {
    "README.md": lambda: markdown("README.md"),
    "bindings/python/README.md": lambda: markdown("bindings/python/README.md"),
    "bindings/js/README.md": lambda: markdown("bindings/js/README.md"),
    "the manual page": lambda: roff("packaging/Velmora.1.in"),
    "velmora.h": lambda: c_comment("engine/include/velmora/velmora.h"),
    "the page": lambda: page("web/index.html"),
    "the Windows README": lambda: words(read("packaging/README-Windows.txt")),
    "the Debian description": debian_description,
}


ROUNDING_DOCUMENTS = {
    "README.md": lambda: markdown("README.md"),
    "bindings/python/README.md": lambda: markdown("bindings/python/README.md"),
    "bindings/js/README.md": lambda: markdown("bindings/js/README.md"),
    "the manual page": lambda: roff("packaging/Velmora.1.in"),
    "velmora.h": lambda: c_comments("engine/include/velmora/velmora.h"),
    "the page": lambda: page("web/index.html"),
    "docs/design.md": lambda: markdown("docs/design.md"),
}


def code_blocks(text, language=""):
    return re.findall(rf"(?ms)^```{language}\n(.*?)^```\n", text)


# The program carries its own sanitizers' runtime, where this Python may have one preloaded
# for the library.
PROGRAM_ENVIRONMENT = {name: value for name, value in os.environ.items()
                       if name != "LD_PRELOAD"}


def program_output(typed):
    result = subprocess.run([PROGRAM], input=typed.encode(), capture_output=True, check=True,
                            env=PROGRAM_ENVIRONMENT)
    return result.stdout.decode()


class TheRule(unittest.TestCase):
    def test_every_document_states_it_in_the_same_words(self):
        for name, text in DOCUMENTS.items():
            with self.subTest(name):
                self.assertIn(RULE, text())

    def test_the_examples_beside_it_are_the_programs_answers(self):
        # README's table, and the examples the documents give with the rule, counted by
        # the program.
        readme = read("README.md")
        rows = re.findall(r"(?m)^\| `([^`]+)` +\| (\d+) +\|", readme)
        self.assertGreaterEqual(len(rows), 12)
        examples = set(rows)
        for name, text in DOCUMENTS.items():
            examples |= {(number, count) for number, count in
                         re.findall(r"([^\s(,;:]*[0-9][^\s(,;:]*) has (\d+)", text())}
        for token in ["-007", "-0.005"]:
            self.assertIn(token, {number for number, _ in rows}, "a sign before zeros")
        numbers = sorted(examples)
        answers = program_output("\n".join(number for number, _ in numbers) + "\n")
        counts = [line for line in answers.split("\n> ")[1:] if line]
        self.assertEqual(counts, [count for _, count in numbers])


class TheRulesOfRounding(unittest.TestCase):
    def test_every_document_that_rounds_states_them_in_the_same_words(self):
        for name, text in ROUNDING_DOCUMENTS.items():
            for sentence in ROUNDING:
                with self.subTest(name, sentence=sentence[:40]):
                    self.assertIn(sentence, text())

    def test_the_examples_beside_them_are_the_librarys_roundings(self):
        # "X to N is Y" and "X to N Y" after it, in each document's words, rounded by the
        # C library as built for the program's tests.
        library = ctypes.CDLL(LIBRARY)
        library.velmora_round.restype = ctypes.c_int64
        library.velmora_round.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int64,
                                          ctypes.c_uint, ctypes.c_char_p, ctypes.c_size_t]
        example = re.compile(r"([-+]?[0-9.][0-9.eE+-]*) to (\d+) (?:is )?"
                             r"([-+]?[0-9.][0-9.eE+-]*[0-9.])")
        for name, text in ROUNDING_DOCUMENTS.items():
            text = text()
            examples = list(example.finditer(text))
            with self.subTest(name):
                self.assertGreaterEqual(len(examples), 4)
            for found in examples:
                number, figures, rounded = found.groups()
                # Ties to the even digit where the words before say so.
                even = "even digit" in text[max(0, found.start() - 40):found.start()]
                room = ctypes.create_string_buffer(64)
                length = library.velmora_round(number.encode(), len(number), int(figures),
                                               1 if even else 0, room, 64)
                self.assertEqual(room.raw[:max(length, 0)].decode(), rounded,
                                 f"{name}: {number} to {figures}")


class Readme(unittest.TestCase):
    readme = read("README.md") if os.path.isdir(SOURCE) else ""

    def test_the_first_session_is_the_programs_own(self):
        # What is typed follows "> ", one number a line, so that no answer follows a
        # prompt; what the program writes is the session less the typing.
        session = code_blocks(self.readme)[0]
        typed = [line[2:] for line in session.splitlines() if line.startswith("> ")]
        self.assertTrue(typed and all(len(line.split()) == 1 for line in typed), typed)
        written = re.sub(r"(?m)^> .*\n", "> ", session)
        self.assertEqual(program_output("\n".join(typed) + "\n"), written + "")

    def test_counts_alone_from_a_file(self):
        # README's sed line leaves the counts, one a line, and nothing else.
        command = next(line for block in code_blocks(self.readme) for line in block.splitlines()
                       if "sed" in line)
        numbers = "100 2.50\n0.0050 -007\n1.0\n"
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "numbers.txt"), "w", encoding="utf-8") as file:
                file.write(numbers)
            subprocess.run(["sh", "-c", command.replace("Velmora", PROGRAM, 1)], cwd=folder,
                           check=True, env=PROGRAM_ENVIRONMENT)
            with open(os.path.join(folder, "counts.txt"), encoding="utf-8") as file:
                self.assertEqual(file.read(), "1\n3\n2\n4\n2\n")

    def test_the_example_it_quotes_is_the_example(self):
        quoted = next(block for block in code_blocks(self.readme, "c")
                      if "velmora_stream_create" in block)
        self.assertIn(quoted, read("examples/count_tokens.c"))

    def test_it_names_the_version_as_each_ecosystem_spells_it(self):
        number = release.NUMBER
        word = release.PRERELEASE
        spellings = [release.DISPLAY_VERSION, release.PACKAGE_VERSION]
        if word:
            spellings += [number + {"alpha": "a", "beta": "b", "rc": "rc"}[word] + "0",
                          f"{number}-{word}"]
        line = next(paragraph for paragraph in self.readme.split("\n\n")
                    if "spellings" in paragraph)
        for spelling in spellings:
            self.assertIn(f"`{spelling}`", line)

    def test_the_colours_it_names_are_the_programs(self):
        # The program's colours at a terminal, as the console's code writes them.
        console = read("frontend/platform/posix/console.cpp")
        self.assertIn("92;40m", console)
        for name, text in [("README.md", markdown("README.md")),
                           ("the manual page", roff("packaging/Velmora.1.in")),
                           ("the Windows README", words(read("packaging/README-Windows.txt")))]:
            self.assertIn("bright green on black", text, name)

    def test_it_points_at_workflows_where_they_are(self):
        self.assertNotRegex(self.readme, r"workflows? above")


class Packaging(unittest.TestCase):
    def test_every_workflow_that_makes_a_package_is_listed(self):
        presets = json.loads(read("CMakePresets.json"))
        listed = re.findall(r"cmake --workflow --preset (\S+)", read("docs/packaging.md"))
        for workflow in presets["workflowPresets"]:
            steps = {step["type"] for step in workflow["steps"]}
            if "package" in steps or workflow["name"] in ("python", "npm"):
                self.assertIn(workflow["name"], listed)


def main():
    global PROGRAM, LIBRARY
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv[1])
    LIBRARY = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
