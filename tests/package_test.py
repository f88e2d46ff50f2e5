#!/usr/bin/env python3
"""Checks the packages CPack made: their names, what they hold, their fields, the release's
version and date in them, that they are packed the same way on any machine, and that the
program in them works.

Usage: package_test.py PACKAGES_DIR [--objdump OBJDUMP] [--architecture ARCH]
                       [--emulator CMD] [unittest arguments...]
Checks every .deb, .tar.gz and .zip in PACKAGES_DIR, and SHA256SUMS beside them; at least
one package must be there. A Debian package is for ARCH (Debian's name, by default this
machine's), and its program runs under CMD when given, its words split at semicolons
(e.g. qemu-aarch64-static;-L;/usr/aarch64-linux-gnu).
"""
import argparse
import calendar
import glob
import gzip
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

import release

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGES = ""
OBJDUMP = ""
RELEASE_TIME = release.release_time()
# The keys the README names for editing a line at a terminal.
EDITING_KEYS = ["Left", "Right", "Home", "End", "Backspace", "Delete", "Ctrl+A", "Ctrl+E",
                "Ctrl+K", "Ctrl+U", "Ctrl+W", "Up", "Down", "Ctrl+D"]
ARCHITECTURE = ""
EMULATOR = ""


def packages(pattern):
    return sorted(glob.glob(os.path.join(PACKAGES, pattern)))


def check_manual_page(test, packed):
    """The manual page: gzip-compressed without a time, headed by the release's version and
    date, and naming the editing keys."""
    test.assertEqual(packed[4:8], bytes(4), "gzip -n: no time in the header")
    page = gzip.decompress(packed).decode("utf-8")
    date = RELEASE_TIME.strftime("%Y-%m-%d") if RELEASE_TIME else r"\d{4}-\d\d-\d\d"
    test.assertRegex(page.splitlines()[0], f'^\\.TH VELMORA 1 {date} '
                     f'"Velmora {re.escape(release.DISPLAY_VERSION)}" "User Commands"$')
    for key in EDITING_KEYS:
        test.assertRegex(page, rf"(?m)^\.BR? (.* )?{re.escape(key)}\b", key)


def check_packed_alike(test, names, times, owners, modes, time_step=1, in_order=True):
    """Members of an archive: in order of name, dated by the release (to the archive's
    TIME_STEP seconds), owned by root, with the modes of files and folders and no others."""
    if in_order:
        test.assertEqual(names, sorted(names))
    if RELEASE_TIME:
        epoch = int(RELEASE_TIME.timestamp())
        test.assertEqual(set(times), {epoch - epoch % time_step})
    test.assertEqual(set(owners), {(0, 0)})
    test.assertLessEqual(set(modes), {0o644, 0o755})


def check_tarball(test, tarball, in_order=True):
    members = tarball.getmembers()
    check_packed_alike(test, [member.name for member in members],
                       [member.mtime for member in members],
                       [(member.uid, member.gid) for member in members],
                       [member.mode for member in members], in_order=in_order)
    test.assertEqual({(member.uname, member.gname) for member in members}, {("root", "root")})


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

    def test_fields_and_name(self):
        self.assertEqual(self.field("Package"), "velmora")
        self.assertEqual(self.field("Version"), f"{release.PACKAGE_VERSION}-1")
        self.assertEqual(os.path.basename(self.deb),
                         f"velmora_{release.PACKAGE_VERSION}-1_{self.field('Architecture')}.deb")
        self.assertEqual(self.field("Architecture"), ARCHITECTURE)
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

    def test_manual_page_and_changelog_name_the_release(self):
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
            with open(f"{root}/usr/share/man/man1/Velmora.1.gz", "rb") as page:
                check_manual_page(self, page.read())
            with gzip.open(f"{root}/usr/share/doc/velmora/changelog.Debian.gz", "rt") as log:
                lines = log.read().splitlines()
        self.assertEqual(lines[0], f"velmora ({release.PACKAGE_VERSION}-1) unstable; "
                                   "urgency=medium")
        if RELEASE_TIME:
            self.assertTrue(lines[-1].endswith(
                RELEASE_TIME.strftime("  %a, %d %b %Y %H:%M:%S +0000")), lines[-1])

    def test_packed_alike(self):
        with open(self.deb, "rb") as file:
            archive = file.read()
        self.assertEqual(archive[:8], b"!<arch>\n")
        position, times, members = 8, [], {}
        while position < len(archive):
            header = archive[position:position + 60]
            name = header[:16].decode().strip().rstrip("/")
            times.append(int(header[16:28]))
            self.assertEqual((int(header[28:34]), int(header[34:40])), (0, 0), name)
            self.assertEqual(int(header[40:48], 8), 0o100644, name)
            size = int(header[48:58])
            members[name] = archive[position + 60:position + 60 + size]
            position += 60 + size + size % 2
        self.assertEqual(list(members), ["debian-binary", "control.tar.gz", "data.tar.gz"])
        if RELEASE_TIME:
            self.assertEqual(set(times), {int(RELEASE_TIME.timestamp())})
        for name in ["control.tar.gz", "data.tar.gz"]:
            with self.subTest(name):
                self.assertEqual(members[name][4:8], bytes(4), "no time in the gzip header")
                with tarfile.open(fileobj=io.BytesIO(members[name])) as tarball:
                    # dpkg reads the control files in any order; CPack writes them in one.
                    check_tarball(self, tarball, in_order=name == "data.tar.gz")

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
            emulator = ["--emulator", EMULATOR] if EMULATOR else []
            status, report = run_suite("program_test.py", program, *emulator, "Transcripts",
                                       "Hostile")
            self.assertEqual(status, 0, report)

    def test_lintian_is_content(self):
        # The one warning left is for packages uploaded to Debian itself, which this is not.
        result = subprocess.run(["lintian", "--fail-on", "error,warning",
                                 "--suppress-tags", "initial-upload-closes-no-bugs", self.deb],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class Tarball(unittest.TestCase):
    def setUp(self):
        found = packages("*.tar.gz")
        if not found:
            self.skipTest("no tarball")
        self.assertEqual(len(found), 1, found)
        self.tarball = tarfile.open(found[0])
        self.addCleanup(self.tarball.close)
        self.name = os.path.basename(found[0])

    def test_one_folder_named_like_the_tarball(self):
        self.assertRegex(self.name, rf"^velmora-{re.escape(release.PACKAGE_VERSION)}"
                                    r"-linux-[a-z0-9_]+\.tar\.gz$")
        folders = {name.split("/", 1)[0] for name in self.tarball.getnames()}
        self.assertEqual(folders, {self.name[:-len(".tar.gz")]})

    def test_contents(self):
        names = {name.split("/", 1)[1] for name in self.tarball.getnames() if "/" in name}
        self.assertLessEqual({"bin/Velmora", "share/man/man1/Velmora.1.gz",
                              "share/doc/velmora/copyright", "share/doc/velmora/changelog.gz"},
                             names)
        self.assertNotIn("share/doc/velmora/changelog.Debian.gz", names)

    def test_manual_page_names_the_release(self):
        page = next(member for member in self.tarball.getmembers()
                    if member.name.endswith("/share/man/man1/Velmora.1.gz"))
        check_manual_page(self, self.tarball.extractfile(page).read())

    def test_packed_alike(self):
        with open(self.tarball.name, "rb") as file:
            self.assertEqual(file.read(8)[4:8], bytes(4), "no time in the gzip header")
        check_tarball(self, self.tarball)


class ZipChecks:
    """What every zip is checked for: one is there, its members packed alike."""

    PATTERN = ""  # of the zip's name

    def setUp(self):
        found = packages(self.PATTERN)
        if not found:
            self.skipTest(f"no zip named {self.PATTERN}")
        self.assertEqual(len(found), 1, found)
        self.zip = zipfile.ZipFile(found[0])
        self.addCleanup(self.zip.close)
        self.folder = os.path.basename(found[0])[:-len(".zip")]

    def test_packed_alike(self):
        members = self.zip.infolist()
        check_packed_alike(self, [member.filename for member in members],
                           [calendar.timegm(member.date_time) for member in members],
                           [(0, 0)] * len(members),  # a zip keeps no owners
                           [member.external_attr >> 16 & 0o7777 for member in members],
                           time_step=2)
        for member in members:
            self.assertEqual((member.create_system, member.extra), (3, b""), member.filename)


class WindowsZip(ZipChecks, unittest.TestCase):
    PATTERN = "*-win*.zip"

    def test_one_folder_named_like_the_zip(self):
        self.assertRegex(self.folder, rf"^velmora-{re.escape(release.PACKAGE_VERSION)}-win(32|64)$")
        self.assertEqual(self.zip.namelist(), [f"{self.folder}/{name}" for name in
                                               ["LICENSE.txt", "README.txt", "Velmora.exe"]])

    def test_texts_have_windows_line_ends(self):
        for name in ["README.txt", "LICENSE.txt"]:
            text = self.zip.read(f"{self.folder}/{name}")
            self.assertGreater(text.count(b"\r\n"), 5, name)
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), name)
            self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), name)

    def test_readme_names_the_release(self):
        title = self.zip.read(f"{self.folder}/README.txt").decode("utf-8").split("\r\n")[0]
        self.assertEqual(title, f"Velmora Solver {release.DISPLAY_VERSION}")

    def test_program_is_the_checked_one_without_debug_sections(self):
        with tempfile.TemporaryDirectory() as root:
            program = self.zip.extract(f"{self.folder}/Velmora.exe", root)
            headers = subprocess.run([OBJDUMP, "-h", program], capture_output=True, text=True,
                                     check=True).stdout
            self.assertNotIn(".debug", headers)
            status, report = run_suite("exe_test.py", program, "--objdump", OBJDUMP)
            self.assertEqual(status, 0, report)


class PageZip(ZipChecks, unittest.TestCase):
    PATTERN = "*-web.zip"

    def test_one_folder_named_like_the_zip(self):
        self.assertEqual(self.folder, f"velmora-{release.PACKAGE_VERSION}-web")
        self.assertEqual(self.zip.namelist(), [f"{self.folder}/{name}" for name in
                                               ["LICENSE.txt", "index.html"]])

    def test_page_names_the_release_and_fetches_nothing(self):
        page = self.zip.read(f"{self.folder}/index.html").decode("utf-8")
        self.assertIn(f"<footer>Velmora {release.DISPLAY_VERSION}</footer>", page)
        self.assertIn("content=\"default-src 'none';", page)


class Checksums(unittest.TestCase):
    def test_every_package_listed_with_its_sum(self):
        sums = os.path.join(PACKAGES, "SHA256SUMS")
        self.assertTrue(os.path.isfile(sums), "no SHA256SUMS beside the packages")
        with open(sums, encoding="utf-8") as file:
            listed = dict(reversed(line.rstrip("\n").split("  ", 1)) for line in file)
        self.assertEqual(list(listed), sorted(listed))
        self.assertEqual(sorted(listed), [os.path.basename(path) for path in packages("velmora*")])
        for name, listed_sum in listed.items():
            with open(os.path.join(PACKAGES, name), "rb") as package:
                self.assertEqual(hashlib.sha256(package.read()).hexdigest(), listed_sum, name)


def main():
    global PACKAGES, OBJDUMP, ARCHITECTURE, EMULATOR
    parser = argparse.ArgumentParser()
    parser.add_argument("packages")
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--architecture")
    parser.add_argument("--emulator", default="")
    options, rest = parser.parse_known_args()
    PACKAGES, OBJDUMP, EMULATOR = options.packages, options.objdump, options.emulator
    ARCHITECTURE = options.architecture or subprocess.run(
        ["dpkg", "--print-architecture"], capture_output=True, text=True,
        check=True).stdout.strip()
    if not (packages("*.deb") or packages("*.tar.gz") or packages("*.zip")):
        sys.exit(f"no packages in {PACKAGES}")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
