#!/usr/bin/env python3
"""Checks the packages CPack made: their names, what they hold, their fields, the release's
version and date in them, that they are packed the same way on any machine, that the
program in them works, and that a program in C builds against the library in them.

Usage: package_test.py PACKAGES_DIR [--objdump OBJDUMP] [--architecture ARCH]
                       [--emulator CMD] [unittest arguments...]
Checks every .deb, .tar.gz and .zip in PACKAGES_DIR, and SHA256SUMS beside them; at least
one package must be there. A Debian package is for ARCH (Debian's name, by default this
machine's), and its program, and programs built against its library (with the cross
compiler for ARCH where it is not this machine's), run under CMD when given, its words
split at semicolons (e.g. qemu-aarch64-static;-L;/usr/aarch64-linux-gnu).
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
sys.path.insert(0, os.path.join(HERE, "c"))
import consumers  # noqa: E402  (found beside this file)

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
                       [member.mode for member in members if not member.issym()],
                       in_order=in_order)
    test.assertEqual({(member.uname, member.gname) for member in members}, {("root", "root")})
    test.assertLessEqual({member.mode for member in members if member.issym()}, {0o777})


def check_debian_package_packed_alike(test, deb):
    """A Debian package: its members in dpkg's order, dated by the release, owned by root;
    the archives in it without a time in their gzip headers, packed alike."""
    with open(deb, "rb") as file:
        archive = file.read()
    test.assertEqual(archive[:8], b"!<arch>\n")
    position, times, members = 8, [], {}
    while position < len(archive):
        header = archive[position:position + 60]
        name = header[:16].decode().strip().rstrip("/")
        times.append(int(header[16:28]))
        test.assertEqual((int(header[28:34]), int(header[34:40])), (0, 0), name)
        test.assertEqual(int(header[40:48], 8), 0o100644, name)
        size = int(header[48:58])
        members[name] = archive[position + 60:position + 60 + size]
        position += 60 + size + size % 2
    test.assertEqual(list(members), ["debian-binary", "control.tar.gz", "data.tar.gz"])
    if RELEASE_TIME:
        test.assertEqual(set(times), {int(RELEASE_TIME.timestamp())})
    for name in ["control.tar.gz", "data.tar.gz"]:
        with test.subTest(name):
            test.assertEqual(members[name][4:8], bytes(4), "no time in the gzip header")
            with tarfile.open(fileobj=io.BytesIO(members[name])) as tarball:
                # dpkg reads the control files in any order; CPack writes them in one.
                check_tarball(test, tarball, in_order=name == "data.tar.gz")


def debian_field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True).stdout.rstrip("\n")


def check_lintian_is_content(test, deb):
    # The one warning left is for packages uploaded to Debian itself, which this is not.
    result = subprocess.run(["lintian", "--fail-on", "error,warning",
                             "--suppress-tags", "initial-upload-closes-no-bugs", deb],
                            capture_output=True, text=True)
    test.assertEqual(result.returncode, 0, result.stdout + result.stderr)


def multiarch():
    """Debian's name of the folder for the packages' architecture: x86_64-linux-gnu."""
    return subprocess.run(["dpkg-architecture", "-a", ARCHITECTURE, "-qDEB_HOST_MULTIARCH"],
                          capture_output=True, text=True, check=True).stdout.strip()


def build_tools():
    """The C compiler and CMake toolchain file a program for the packages' architecture is
    built with, and the emulator that runs it."""
    native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                            check=True).stdout.strip()
    emulator = [word for word in EMULATOR.split(";") if word]
    if ARCHITECTURE == native:
        return "cc", None, emulator
    toolchain = os.path.join(release.SOURCE, "cmake", f"{multiarch()}.cmake")
    return f"{multiarch()}-gcc", toolchain, emulator


def check_programs_build_against(test, prefix, work):
    """The example program, built against the library under PREFIX as a user's project
    would (find_package, with the shared and the static library, and a compile line with
    pkg-config's flags), answers as it should."""
    cc, toolchain, emulator = build_tools()
    builds = {
        "find_package": lambda: consumers.build_with_cmake(prefix, f"{work}/shared",
                                                           toolchain=toolchain),
        "find_package, static": lambda: consumers.build_with_cmake(
            prefix, f"{work}/static", static=True, toolchain=toolchain),
        "pkg-config": lambda: consumers.build_with_pkg_config(prefix, work, cc),
    }
    for name, build in builds.items():
        with test.subTest(name):
            test.assertIsNone(consumers.check_example(build(), emulator))


def run_suite(script, *args):
    """Runs one of the program's own test scripts; returns its status and report."""
    result = subprocess.run([sys.executable, os.path.join(HERE, script), *args],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class DebianPackage(unittest.TestCase):
    def setUp(self):
        found = packages("velmora_*.deb")
        if not found:
            self.skipTest("no Debian package")
        self.assertEqual(len(found), 1, found)
        self.deb = found[0]

    def field(self, name):
        return debian_field(self.deb, name)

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
        check_debian_package_packed_alike(self, self.deb)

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
        check_lintian_is_content(self, self.deb)


class LibraryPackages(unittest.TestCase):
    """The C library's runtime package, named after its SONAME, and its development
    package."""

    def setUp(self):
        runtime = packages("libvelmora[0-9]*.deb")
        development = packages("libvelmora-dev_*.deb")
        if not (runtime or development or packages("velmora_*.deb")):
            self.skipTest("no Debian package")
        self.assertEqual((len(runtime), len(development)), (1, 1), runtime + development)
        self.runtime, self.development = runtime[0], development[0]
        self.package = debian_field(self.runtime, "Package")
        self.libraries = f"/usr/lib/{multiarch()}"

    def unpacked(self):
        """A folder with both packages unpacked into it."""
        root = tempfile.TemporaryDirectory()
        self.addCleanup(root.cleanup)
        for deb in (self.runtime, self.development):
            subprocess.run(["dpkg-deb", "-x", deb, root.name], check=True)
        return root.name

    def test_fields_and_names(self):
        for deb, package, section in [(self.runtime, self.package, "libs"),
                                      (self.development, "libvelmora-dev", "libdevel")]:
            with self.subTest(package):
                self.assertEqual(debian_field(deb, "Package"), package)
                self.assertEqual(debian_field(deb, "Source"), "velmora")
                self.assertEqual(debian_field(deb, "Version"), f"{release.PACKAGE_VERSION}-1")
                self.assertEqual(debian_field(deb, "Architecture"), ARCHITECTURE)
                self.assertEqual(os.path.basename(deb),
                                 f"{package}_{release.PACKAGE_VERSION}-1_{ARCHITECTURE}.deb")
                self.assertEqual(debian_field(deb, "Section"), section)
                summary, *extended = debian_field(deb, "Description").split("\n")
                self.assertIn("significant figures", summary)
                self.assertGreaterEqual(len(extended), 3)
                self.assertTrue(all(line.startswith(" ") and len(line) <= 80
                                    for line in extended))
        # A C program that loads the library loads no C++ runtime.
        self.assertRegex(debian_field(self.runtime, "Depends"), r"^libc6 \(>= [0-9.]+\)$")
        self.assertEqual(debian_field(self.development, "Depends"),
                         f"{self.package} (= {release.PACKAGE_VERSION}-1)")

    def test_contents(self):
        libraries = self.libraries
        expected = {
            self.runtime: {f"{libraries}/libvelmora.so.1.2.0",
                           f"{libraries}/libvelmora.so.1 -> libvelmora.so.1.2.0",
                           *(f"/usr/share/doc/{self.package}/{name}" for name in
                             ["copyright", "changelog.gz", "changelog.Debian.gz"])},
            self.development: {
                "/usr/include/velmora/velmora.h", f"{libraries}/libvelmora.a",
                f"{libraries}/libvelmora.so -> libvelmora.so.1",
                f"{libraries}/pkgconfig/velmora.pc",
                *(f"{libraries}/cmake/Velmora/Velmora{name}.cmake" for name in
                  ["Config", "ConfigVersion", "Targets", "Targets-release"]),
                *(f"/usr/share/doc/libvelmora-dev/{name}" for name in
                  ["copyright", "changelog.gz", "changelog.Debian.gz"])},
        }
        for deb, files in expected.items():
            with self.subTest(os.path.basename(deb)):
                listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True,
                                         text=True, check=True).stdout
                found = {line.split(None, 5)[-1].lstrip(".") for line in listing.splitlines()
                         if not line.startswith("d")}
                self.assertEqual(found, files)

    def test_library_exports_what_its_control_files_say(self):
        root = self.unpacked()
        library = f"{root}{self.libraries}/libvelmora.so.1.2.0"
        dynamic = subprocess.run(["readelf", "-d", "-W", library], capture_output=True,
                                 text=True, check=True).stdout
        soname = re.search(r"\(SONAME\)\s+Library soname: \[(.+)\]", dynamic).group(1)
        self.assertEqual(soname, "libvelmora.so.1")
        # Debian names the package after the SONAME: libvelmora.so.1 in libvelmora1.
        self.assertEqual(self.package, "libvelmora1")
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", dynamic)
        self.assertEqual([name for name in needed if not name.startswith(("libc.", "ld-"))], [])
        self.assertNotIn("RUNPATH", dynamic)
        sections = subprocess.run(["readelf", "-S", "-W", library], capture_output=True,
                                  text=True, check=True).stdout
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug", sections)

        self.assertEqual(consumers.check_exports(
            library, f"{root}/usr/include/velmora/velmora.h",
            os.path.join(release.SOURCE, "engine", "velmora.map")), [])
        with tempfile.TemporaryDirectory() as control:
            subprocess.run(["dpkg-deb", "-e", self.runtime, control], check=True)
            with open(f"{control}/symbols", encoding="utf-8") as file:
                symbols = file.read().splitlines()
            with open(f"{control}/shlibs", encoding="utf-8") as file:
                shlibs = file.read().strip()
            with open(f"{control}/triggers", encoding="utf-8") as file:
                triggers = file.read().strip()
        self.assertEqual(symbols[0], f"{soname} {self.package} #MINVER#")
        self.assertIn("* Build-Depends-Package: libvelmora-dev", symbols)
        listed = dict(line.split() for line in symbols if line.startswith(" "))
        exported = consumers.exported_symbols(library)
        nodes = set(exported.values())
        self.assertEqual(set(listed), {f"{name}@{version}" for name, version in exported.items()}
                         | {f"{node}@{node}" for node in nodes})
        # The shlibs line asks for the version that brought the latest symbol.
        versions = set(listed.values())
        newest = next(version for version in versions if all(
            subprocess.run(["dpkg", "--compare-versions", version, "ge", other]).returncode == 0
            for other in versions))
        self.assertEqual(shlibs, f"libvelmora 1 {self.package} (>= {newest})")
        self.assertEqual(triggers, "activate-noawait ldconfig")

    def test_static_library_holds_machine_code(self):
        root = self.unpacked()
        sections = subprocess.run(["readelf", "-S", "-W", f"{root}{self.libraries}/libvelmora.a"],
                                  capture_output=True, text=True, check=True).stdout
        self.assertIn(" .text", sections)
        self.assertNotIn(".gnu.lto", sections, "objects only this compiler's linker reads")

    def test_pkg_config_file_names_the_system_prefix(self):
        with open(f"{self.unpacked()}{self.libraries}/pkgconfig/velmora.pc",
                  encoding="utf-8") as file:
            self.assertEqual(file.readline(), "prefix=/usr\n")

    def test_a_program_builds_against_them(self):
        root = self.unpacked()
        with tempfile.TemporaryDirectory() as work:
            check_programs_build_against(self, f"{root}/usr", work)

    def test_packed_alike(self):
        for deb in (self.runtime, self.development):
            with self.subTest(os.path.basename(deb)):
                check_debian_package_packed_alike(self, deb)

    def test_lintian_is_content(self):
        for deb in (self.runtime, self.development):
            with self.subTest(os.path.basename(deb)):
                check_lintian_is_content(self, deb)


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
        # The C library, and what building against it takes.
        libraries = f"lib/{multiarch()}"
        self.assertLessEqual({"include/velmora/velmora.h", f"{libraries}/libvelmora.so.1.2.0",
                              f"{libraries}/libvelmora.so.1", f"{libraries}/libvelmora.so",
                              f"{libraries}/libvelmora.a", f"{libraries}/pkgconfig/velmora.pc",
                              f"{libraries}/cmake/Velmora/VelmoraConfig.cmake"}, names)
        self.assertFalse([name for name in names if "/doc/libvelmora" in name])

    def test_a_program_builds_against_it_where_it_is_unpacked(self):
        with tempfile.TemporaryDirectory() as root:
            self.tarball.extractall(root)
            check_programs_build_against(self, os.path.join(root, self.name[:-len(".tar.gz")]),
                                         os.path.join(root, "work"))

    def test_readmes_commands_build_programs_that_find_the_library(self):
        # README's commands as a user types them, with the tarball unpacked in DIR: the
        # program it shows, and the example, built with an rpath, and built without one and
        # run with LD_LIBRARY_PATH (without either it cannot start).
        native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                text=True, check=True).stdout.strip()
        if ARCHITECTURE != native:
            self.skipTest("README's commands build for this machine")
        with open(os.path.join(release.SOURCE, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        blocks = re.findall(r"(?ms)^```(\w*)\n(.*?)^```\n", readme)
        program = next(code for language, code in blocks
                       if language == "c" and "velmora_count_text" in code)
        with_rpath = next(code for _, code in blocks if "PKG_CONFIG_PATH=DIR" in code)
        plain = next(code for _, code in blocks if code.startswith("cc counts.c") and
                     "rpath" not in code)
        without_rpath = re.search(r"`(LD_LIBRARY_PATH=DIR\S+ \./counts)`", readme).group(1)
        expected = program.split("/* ")[-1].split(" */")[0].split()
        with open(consumers.EXAMPLE, encoding="utf-8") as file:
            example = file.read()
        with tempfile.TemporaryDirectory() as root:
            self.tarball.extractall(root)
            folder = os.path.join(root, self.name[:-len(".tar.gz")])
            here = lambda text: text.replace("DIR", folder).replace("x86_64-linux-gnu",
                                                                    multiarch())
            work = os.path.join(root, "work")
            os.makedirs(work)
            for source, answer in [(program, "\n".join(expected) + "\n"),
                                   (None, consumers.EXAMPLE_OUTPUT)]:
                with self.subTest("README's program" if source else "count_tokens.c"):
                    with open(os.path.join(work, "counts.c"), "w", encoding="utf-8") as file:
                        file.write(source or example)
                    feed = None if source else consumers.EXAMPLE_INPUT.decode("latin-1")
                    environment = dict(os.environ)
                    environment.pop("LD_LIBRARY_PATH", None)
                    run = lambda script: subprocess.run(
                        ["sh", "-ec", script], cwd=work, input=feed, capture_output=True,
                        text=True, env=environment, encoding="latin-1")
                    built = run(here(with_rpath))
                    self.assertEqual((built.returncode, built.stdout), (0, answer), built.stderr)
                    export = here(with_rpath.splitlines()[0])
                    self.assertNotEqual(run(f"{export}\n{plain}./counts").returncode, 0,
                                        "without an rpath, it cannot start")
                    rerun = run(f"{export}\n{plain}{here(without_rpath)}")
                    self.assertEqual((rerun.returncode, rerun.stdout), (0, answer), rerun.stderr)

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
        self.assertEqual(sorted(listed), sorted(os.path.basename(path) for path in
                                                packages("velmora*") + packages("libvelmora*")))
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
