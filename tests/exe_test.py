#!/usr/bin/env python3
"""Reads the built Windows program from Linux and checks its headers, imports and resources.

Usage: exe_test.py PROGRAM --objdump OBJDUMP [--64] [unittest arguments...]
"""
import argparse
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import release

PROGRAM = ""
OBJDUMP = ""
WIDE = False  # a 64-bit build

# DLLs every Windows installation has; anything else would have to ship with the program.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll",
               "ucrtbase.dll"}


def resource(type_id):
    result = subprocess.run(["wrestool", "-x", "--raw", f"--type={type_id}", PROGRAM],
                            capture_output=True, check=True)
    return result.stdout


def parse_version_node(data, offset):
    """One node of a version record: its key, its value's bytes and its children."""
    align = lambda position: (position + 3) & ~3
    length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
    key_end = data.index(b"\0\0", offset + 6)
    while (key_end - offset) % 2:  # the terminator starts on a character boundary
        key_end = data.index(b"\0\0", key_end + 1)
    key = data[offset + 6:key_end].decode("utf-16-le")
    value_start = align(key_end + 2)
    value_size = value_length * 2 if is_text else value_length
    node = {"key": key, "value": data[value_start:value_start + value_size], "children": []}
    child = align(value_start + value_size)
    while child < offset + length:
        node["children"].append(parse_version_node(data, child))
        child = align(child + struct.unpack_from("<H", data, child)[0])
    return node


class Headers(unittest.TestCase):
    def test_console_program_for_the_right_machine(self):
        with open(PROGRAM, "rb") as file:
            image = file.read(4096)
        self.assertEqual(image[:2], b"MZ")
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        machine = struct.unpack_from("<H", image, pe + 4)[0]
        optional = pe + 24
        magic = struct.unpack_from("<H", image, optional)[0]
        subsystem = struct.unpack_from("<H", image, optional + 68)[0]
        if WIDE:
            self.assertEqual((machine, magic), (0x8664, 0x20B), "PE32+ for x86-64")
        else:
            self.assertEqual((machine, magic), (0x14C, 0x10B), "PE32 for Intel 80386")
        self.assertEqual(subsystem, 3, "console subsystem")
        link_time = struct.unpack_from("<I", image, pe + 8)[0]
        self.assertEqual(link_time, 0, "no link time: each build gives the same bytes")

    def test_imports_only_system_dlls(self):
        dump = subprocess.run([OBJDUMP, "-p", PROGRAM], capture_output=True, text=True,
                              check=True).stdout
        imported = {line.split(":", 1)[1].strip().lower()
                    for line in dump.splitlines() if "DLL Name:" in line}
        self.assertIn("kernel32.dll", imported)
        self.assertLessEqual(imported, SYSTEM_DLLS)


class Resources(unittest.TestCase):
    def test_version_record(self):
        record = resource(16)
        fixed = record.index(struct.pack("<I", 0xFEEF04BD))
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", record, fixed + 8)
        major, minor, patch = (int(part) for part in release.NUMBER.split("."))
        number = (major << 16 | minor, patch << 16)
        self.assertEqual((file_ms, file_ls), number, f"FILEVERSION {release.NUMBER}.0")
        self.assertEqual((product_ms, product_ls), number)

        root = parse_version_node(record, 0)
        nodes = {node["key"]: node for node in root["children"]}
        tables = nodes["StringFileInfo"]["children"]
        self.assertEqual([table["key"] for table in tables], ["040904B0"],
                         "one string table: US English, Unicode")
        translation = nodes["VarFileInfo"]["children"][0]
        self.assertEqual(translation["key"], "Translation")
        self.assertEqual(translation["value"], struct.pack("<HH", 0x0409, 1200))
        strings = {node["key"]: node["value"].decode("utf-16-le").rstrip("\0")
                   for node in tables[0]["children"]}
        with open(f"{release.SOURCE}/LICENSE", encoding="utf-8") as licence:
            notice = next(line.strip() for line in licence if line.startswith("Copyright "))
        for key, value in [("FileDescription", "Returns amount of Significant Figures in a number"),
                           ("FileVersion", release.DISPLAY_VERSION),
                           ("ProductVersion", release.DISPLAY_VERSION),
                           ("ProductName", "Velmora Solver"), ("InternalName", "Velmora"),
                           ("OriginalFilename", "Velmora"), ("CompanyName", "The Velmora authors"),
                           ("LegalCopyright", notice)]:
            with self.subTest(key):
                self.assertEqual(strings.get(key), value)

    def test_manifest(self):
        manifest = ElementTree.fromstring(resource(24))
        level = manifest.find(".//{urn:schemas-microsoft-com:asm.v3}requestedExecutionLevel")
        self.assertIsNotNone(level)
        self.assertEqual(level.get("level"), "asInvoker")
        self.assertEqual(level.get("uiAccess"), "false")
        dpi = manifest.find(".//{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware")
        self.assertIsNotNone(dpi)
        self.assertEqual(dpi.text.strip().lower(), "true")

    def test_icon_in_three_sizes(self):
        group = resource(14)
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind), (0, 1))
        sizes = sorted(group[6 + 14 * i] for i in range(count))
        self.assertEqual(sizes, [16, 32, 48])
        self.assertGreater(len(resource(3)), 16 * 16 * 4, "the images themselves")


def main():
    global PROGRAM, OBJDUMP, WIDE
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--64", dest="wide", action="store_true")
    options, rest = parser.parse_known_args()
    PROGRAM, OBJDUMP, WIDE = options.program, options.objdump, options.wide
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
