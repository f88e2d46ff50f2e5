#!/usr/bin/env python3
"""Packs the npm package with npm pack, then writes its tarball again the way every package
of the project is written (members in order of name, dated EPOCH, owned by root, modes
644 and 755: packaging/repack.py), and SHA256SUMS beside it.

Usage: pack.py EPOCH PACKAGE_DIR OUTPUT_DIR REPACK_PY
"""
import hashlib
import importlib.util
import json
import os
import subprocess
import sys


def main():
    epoch, package, output, repack_path = sys.argv[1:]
    module_source = importlib.util.spec_from_file_location("repack", repack_path)
    repack = importlib.util.module_from_spec(module_source)
    module_source.loader.exec_module(repack)

    os.makedirs(output, exist_ok=True)
    for name in os.listdir(output):  # an older build's
        if name.startswith("velmora-") and name.endswith(".tgz"):
            os.remove(os.path.join(output, name))
    # Nothing is fetched; npm's cache and logs stay in the build folder.
    result = subprocess.run(
        ["npm", "pack", "--json", "--offline", "--pack-destination", os.path.abspath(output)],
        cwd=package, capture_output=True, text=True, check=True,
        env=dict(os.environ, npm_config_cache=os.path.join(os.path.abspath(package), "..",
                                                            "npm-cache"),
                 npm_config_update_notifier="false", npm_config_fund="false"))
    tarball = os.path.join(output, json.loads(result.stdout)[0]["filename"])
    data = repack.repack_tarball(tarball, int(epoch))
    with open(tarball, "wb") as file:
        file.write(data)

    lines = []
    for name in sorted(os.listdir(output)):
        if name.startswith("velmora"):
            with open(os.path.join(output, name), "rb") as file:
                lines.append(f"{hashlib.sha256(file.read()).hexdigest()}  {name}\n")
    with open(os.path.join(output, "SHA256SUMS"), "w", encoding="utf-8") as file:
        file.writelines(lines)


if __name__ == "__main__":
    main()
