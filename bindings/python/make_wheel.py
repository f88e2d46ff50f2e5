#!/usr/bin/env python3
"""Writes the Python module's wheel, and SHA256SUMS beside it, the same bytes wherever and
whenever it is built: the files in a fixed order (the package's by name, then its
.dist-info with RECORD last), each dated EPOCH, mode 644, deflated at level 9. Nothing is
downloaded and no build tool runs: a wheel is a zip with three texts that describe it.

Usage: make_wheel.py --version V --tag TAG --epoch EPOCH --module SO --package DIR
                     --license FILE --readme FILE --output DIR
"""
import argparse
import base64
import hashlib
import os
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
    parser = argparse.ArgumentParser()
    for option in ["version", "tag", "epoch", "module", "package", "license", "readme",
                   "output"]:
        parser.add_argument(f"--{option}", required=True)
    options = parser.parse_args()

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
                              f"Root-Is-Purelib: false\nTag: {options.tag}\n").encode()
    record = "".join(record_line(name, data) for name, data in files.items())
    files[f"{info}/RECORD"] = (record + f"{info}/RECORD,,\n").encode()

    # A zip holds local times with no zone: the release's time in UTC, from 1980 on.
    date_time = time.gmtime(max(int(options.epoch), 315532800))[:6]
    os.makedirs(options.output, exist_ok=True)
    wheel = os.path.join(options.output, f"velmora-{options.version}-{options.tag}.whl")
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


if __name__ == "__main__":
    main()
