#!/usr/bin/env python3
"""Checks the packages CPack made: what they hold, their fields, and that the program in
them works.

Usage: package_test.py PACKAGES_DIR [--objdump OBJDUMP] [unittest arguments...]
Checks every .deb, .tar.gz and .zip in PACKAGES_DIR; at least one must be there.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGES = ""
OBJDUMP = ""
VERSION = "2.0.1"


def packages(pattern):
    return sorted(glob.glob(os.path.join(PACKAGES, pattern)))


def run_suite(script, *args):
    """Runs one of the program's own test scripts; returns its status and report."""
    result = subprocess.run([sys.executable, os.path.join(HERE, script), *args],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class DebianPackage(unittest.TestCase):
    def setUp(self):
        found = packages("*.deb")
        if not found:
            self.skipTest("no Debian package")
        self.assertEqual(len(found), 1, found)
        self.deb = found[0]

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True,
                              text=True, check=True).stdout.rstrip("\n")

    def test_fields(self):
        self.assertEqual(self.field("Package"), "velmora")
        self.assertEqual(self.field("Version"), f"{VERSION}~beta-1")
        self.assertEqual(self.field("Section"), "utils")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@]+@[^<>@]+>$")
        depends = self.field("Depends")
        self.assertIn("libc6", depends, "worked out from the program")
        self.assertIn("libedit2", depends, "loaded at a terminal, so stated by hand")
        summary, *extended = self.field("Description").split("\n")
        self.assertEqual(summary, "count the significant figures of numbers")
        self.assertGreaterEqual(len(extended), 2)
        self.assertTrue(all(line.startswith(" ") and len(line) <= 80 for line in extended))

    def test_contents(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True,
                                 text=True, check=True).stdout
        files = {line.split()[-1].lstrip(".") for line in listing.splitlines()}
        for path in ["/usr/bin/Velmora", "/usr/share/man/man1/Velmora.1.gz",
                     "/usr/share/doc/velmora/copyright", "/usr/share/doc/velmora/changelog.gz",
                     "/usr/share/doc/velmora/changelog.Debian.gz"]:
            self.assertIn(path, files)

    def test_program_is_stripped_and_answers(self):
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
            program = os.path.join(root, "usr/bin/Velmora")
            sections = subprocess.run(["readelf", "-S", "-W", program], capture_output=True,
                                      text=True, check=True).stdout
            self.assertNotIn(".symtab", sections)
            self.assertNotIn(".debug", sections)
            # It starts with the C library alone: the C++ runtime is linked in, and
            # libedit is loaded only at a terminal.
            dynamic = subprocess.run(["readelf", "-d", "-W", program], capture_output=True,
                                     text=True, check=True).stdout
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", dynamic)
            self.assertIn("libc.so.6", needed)
            self.assertEqual([name for name in needed if not name.startswith(("libc.", "ld-"))],
                             [])
            status, report = run_suite("program_test.py", program, "Transcripts", "Hostile")
            self.assertEqual(status, 0, report)

    def test_lintian_is_content(self):
        # The one warning left is for packages uploaded to Debian itself, which this is not.
        result = subprocess.run(["lintian", "--fail-on", "error,warning",
                                 "--suppress-tags", "initial-upload-closes-no-bugs", self.deb],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class Tarball(unittest.TestCase):
    def test_contents(self):
        found = packages("*.tar.gz")
        if not found:
            self.skipTest("no tarball")
        with tarfile.open(found[0]) as tarball:
            names = {name.split("/", 1)[1] for name in tarball.getnames() if "/" in name}
        self.assertLessEqual({"bin/Velmora", "share/man/man1/Velmora.1.gz",
                              "share/doc/velmora/copyright", "share/doc/velmora/changelog.gz"},
                             names)
        self.assertNotIn("share/doc/velmora/changelog.Debian.gz", names)


class WindowsZip(unittest.TestCase):
    def setUp(self):
        found = packages("*.zip")
        if not found:
            self.skipTest("no zip")
        self.zip = zipfile.ZipFile(found[0])
        self.addCleanup(self.zip.close)

    def test_texts_have_windows_line_ends(self):
        self.assertEqual(sorted(self.zip.namelist()), ["LICENSE.txt", "README.txt", "Velmora.exe"])
        for name in ["README.txt", "LICENSE.txt"]:
            text = self.zip.read(name)
            self.assertGreater(text.count(b"\r\n"), 5, name)
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), name)
            self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), name)

    def test_program_is_the_checked_one_without_debug_sections(self):
        with tempfile.TemporaryDirectory() as root:
            program = self.zip.extract("Velmora.exe", root)
            headers = subprocess.run([OBJDUMP, "-h", program], capture_output=True, text=True,
                                     check=True).stdout
            self.assertNotIn(".debug", headers)
            status, report = run_suite("exe_test.py", program, "--objdump", OBJDUMP)
            self.assertEqual(status, 0, report)


def main():
    global PACKAGES, OBJDUMP
    parser = argparse.ArgumentParser()
    parser.add_argument("packages")
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    options, rest = parser.parse_known_args()
    PACKAGES, OBJDUMP = options.packages, options.objdump
    if not (packages("*.deb") or packages("*.tar.gz") or packages("*.zip")):
        sys.exit(f"no packages in {PACKAGES}")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
