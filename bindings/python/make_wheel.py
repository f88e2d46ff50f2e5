#!/usr/bin/env python3
"""Writes the Python module's wheel, and SHA256SUMS beside it, the same bytes wherever and
whenever it is built: the files in a fixed order (the package's by name, then its
.dist-info with RECORD last), each dated EPOCH, mode 644, deflated at level 9. Nothing is
downloaded and no build tool runs: a wheel is a zip with three texts that describe it.
It is tagged for every CPython from 3.11 on (the stable ABI) and, by PEP 600, for every
Linux whose C library is as new as the newest version of it the module's symbols need
(manylinux_2_X). The wheel's name is also written to NAME_FILE.

Usage: make_wheel.py --version V --epoch EPOCH --module SO --package DIR --license FILE
                     --readme FILE --output DIR --name-file NAME_FILE
       make_wheel.py --pep440 NUMBER PRERELEASE   (prints the version as Python spells it)
"""
import argparse
import base64
import hashlib
import os
import re
import struct
import sys
import time
import zipfile

SUMMARY = "Counts the significant figures of numbers, as the Velmora program does"


def metadata(version, readme):
    with open(readme, encoding="utf-8") as file:
        description = file.read()
    return (f"Metadata-Version: 2.1\n"
            f"Name: velmora\n"
            f"Version: {version}\n"
            f"Summary: {SUMMARY}\n"
            f"License: MIT\n"
            f"Requires-Python: >=3.11\n"
            f"Classifier: License :: OSI Approved :: MIT License\n"
            f"Classifier: Programming Language :: Python :: 3\n"
            f"Classifier: Programming Language :: C++\n"
            f"Classifier: Typing :: Typed\n"
            f"Description-Content-Type: text/markdown\n"
            f"\n{description}").encode("utf-8")


def pep440(number, prerelease):
    """The version as Python spells it (PEP 440): 2.0.1b0 for 2.0.1 and "beta"."""
    found = re.fullmatch(r"(alpha|beta|rc)([0-9]*)", prerelease)
    if prerelease and not found:
        sys.exit(f"PEP 440 has no word for the pre-release {prerelease!r}")
    if not prerelease:
        return number
    word = {"alpha": "a", "beta": "b", "rc": "rc"}[found.group(1)]
    return f"{number}{word}{found.group(2) or 0}"


# Each ELF machine number the module may be built for, with PEP 600's name for it.
MACHINES = {3: "i686", 62: "x86_64", 183: "aarch64"}


def needed_symbol_versions(module):
    """The versions of other libraries that the ELF file `module` needs (its version needs,
    .gnu.version_r): each library's name with the version names it asks for."""
    with open(module, "rb") as file:
        data = file.read()
    if data[:4] != b"\x7fELF":
        sys.exit(f"{module} is not an ELF file")
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    machine = struct.unpack_from(order + "H", data, 18)[0]
    if wide:
        section_table, = struct.unpack_from(order + "Q", data, 40)
        entry_size, count = struct.unpack_from(order + "HH", data, 58)
        header = order + "IIQQQQIIQQ"
    else:
        section_table, = struct.unpack_from(order + "I", data, 32)
        entry_size, count = struct.unpack_from(order + "HH", data, 46)
        header = order + "IIIIIIIIII"
    sections = [struct.unpack_from(header, data, section_table + i * entry_size)
                for i in range(count)]
    needed = {}
    for _, kind, _, _, offset, _, link, entries, _, _ in sections:
        if kind != 0x6FFFFFFE:  # SHT_GNU_verneed
            continue
        strings = sections[link][4]
        name = lambda at: data[strings + at:data.index(b"\0", strings + at)].decode()
        at = offset
        for _ in range(entries):
            _, versions, library, first, following = struct.unpack_from(order + "HHIII", data, at)
            names = needed.setdefault(name(library), set())
            auxiliary = at + first
            for _ in range(versions):
                _, _, _, version, next_auxiliary = struct.unpack_from(order + "IHHII", data,
                                                                      auxiliary)
                names.add(name(version))
                auxiliary += next_auxiliary
            at += following
    return machine, needed


def platform_tag(module):
    """PEP 600's tag for the module: manylinux_2_X_MACHINE, X the newest glibc version its
    symbols need (GLIBC_2.X, from libc, libm, the loader or any of glibc's libraries)."""
    machine, needed = needed_symbol_versions(module)
    minors = [int(found.group(1)) for names in needed.values() for version in names
              if (found := re.fullmatch(r"GLIBC_2\.([0-9]+)(?:\.[0-9]+)?", version))]
    if machine not in MACHINES:
        sys.exit(f"{module}: no manylinux name for ELF machine {machine}")
    return f"manylinux_2_{max(minors, default=5)}_{MACHINES[machine]}"


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}\n"


def write_sums(folder):
    """SHA256SUMS: every velmora package in `folder`, by name."""
    lines = []
    for name in sorted(os.listdir(folder)):
        if name.startswith("velmora") and name != "SHA256SUMS":
            with open(os.path.join(folder, name), "rb") as file:
                lines.append(f"{hashlib.sha256(file.read()).hexdigest()}  {name}\n")
    with open(os.path.join(folder, "SHA256SUMS"), "w", encoding="utf-8") as file:
        file.writelines(lines)


def main():
    if sys.argv[1:2] == ["--pep440"]:
        print(pep440(*(sys.argv[2:] + [""])[:2]))
        return
    parser = argparse.ArgumentParser()
    for option in ["version", "epoch", "module", "package", "license", "readme", "output",
                   "name-file"]:
        parser.add_argument(f"--{option}", required=True)
    options = parser.parse_args()
    tag = f"cp311-abi3-{platform_tag(options.module)}"

    files = {}
    for name in sorted(os.listdir(options.package)):
        if name.endswith((".py", ".pyi", ".typed")):
            with open(os.path.join(options.package, name), "rb") as file:
                files[f"velmora/{name}"] = file.read()
    with open(options.module, "rb") as file:
        files[f"velmora/{os.path.basename(options.module)}"] = file.read()
    files = dict(sorted(files.items()))

    info = f"velmora-{options.version}.dist-info"
    with open(options.license, "rb") as file:
        files[f"{info}/LICENSE"] = file.read()
    files[f"{info}/METADATA"] = metadata(options.version, options.readme)
    files[f"{info}/WHEEL"] = (f"Wheel-Version: 1.0\nGenerator: velmora make_wheel.py\n"
                              f"Root-Is-Purelib: false\nTag: {tag}\n").encode()
    record = "".join(record_line(name, data) for name, data in files.items())
    files[f"{info}/RECORD"] = (record + f"{info}/RECORD,,\n").encode()

    # A zip holds local times with no zone: the release's time in UTC, from 1980 on.
    date_time = time.gmtime(max(int(options.epoch), 315532800))[:6]
    os.makedirs(options.output, exist_ok=True)
    wheel = os.path.join(options.output, f"velmora-{options.version}-{tag}.whl")
    for name in os.listdir(options.output):  # an older build's
        if name.startswith("velmora-") and name.endswith(".whl"):
            os.remove(os.path.join(options.output, name))
    with zipfile.ZipFile(wheel + ".new", "w") as archive:
        for name, data in files.items():
            entry = zipfile.ZipInfo(name, date_time)
            entry.create_system = 3  # Unix, for the mode
            entry.external_attr = 0o100644 << 16
            archive.writestr(entry, data, zipfile.ZIP_DEFLATED, 9)
    os.replace(wheel + ".new", wheel)
    write_sums(options.output)
    with open(options.name_file, "w", encoding="utf-8") as file:
        file.write(os.path.basename(wheel) + "\n")


if __name__ == "__main__":
    main()
