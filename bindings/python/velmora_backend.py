"""The package's build backend (PEP 517), so that `pip install .`, `pip install
./bindings/python` and `python -m build` work from a checkout with nothing downloaded: the
wheel is the one the python workflow makes, built by CMake (the python preset, in a folder
of its own) and written by make_wheel.py; the sdist is the sources, as git lists them.

It needs what building from source needs (cmake, ninja, a C++ compiler, Python's headers),
and nothing from a package index.
"""
import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import make_wheel  # noqa: E402  (beside this file)


def _release():
    """The release's number and pre-release word, from CMakeLists.txt."""
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as file:
        text = file.read()
    number = re.search(r"\bproject\(Velmora VERSION ([0-9.]+)", text).group(1)
    word = re.search(r"\bset\(VELMORA_PRERELEASE *([A-Za-z0-9]*)\)", text).group(1)
    return number, word


def _version():
    return make_wheel.pep440(*_release())


def _epoch():
    """The release's date, as CMake takes it: SOURCE_DATE_EPOCH, the last commit's, or
    CHANGELOG's time in a copy that is not a checkout (an unpacked sdist)."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    result = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"],
                            capture_output=True, text=True)
    if result.returncode == 0:
        return int(result.stdout)
    return int(os.stat(os.path.join(SOURCE, "CHANGELOG")).st_mtime)


def _source_files():
    """The files of the sources: those git tracks in a checkout, else every file but the
    build folders'."""
    result = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], capture_output=True)
    if result.returncode == 0 and result.stdout:
        return sorted(name for name in result.stdout.decode().split("\0")
                      if name and os.path.isfile(os.path.join(SOURCE, name)))
    names = []
    for folder, subfolders, files in os.walk(SOURCE):
        subfolders[:] = [name for name in subfolders
                         if not (folder == SOURCE and name in ("build", ".git"))]
        names += [os.path.relpath(os.path.join(folder, name), SOURCE) for name in files]
    return sorted(names)


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    """Builds the wheel as the python workflow does, in a folder of its own."""
    with tempfile.TemporaryDirectory(prefix="velmora-wheel-") as build:
        environment = dict(os.environ)
        environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        for command in (["cmake", "--preset", "python", "-S", SOURCE, "-B", build,
                         "-DBUILD_TESTING=OFF", f"-DPython3_EXECUTABLE={sys.executable}"],
                        ["cmake", "--build", build, "--target", "python_wheel"]):
            # What cmake says goes to the log pip keeps (and shows with -v), not to its output.
            subprocess.run(command, cwd=SOURCE, env=environment, check=True,
                           stdout=sys.stderr)
        with open(os.path.join(build, "bindings", "python", "wheel_name.txt"),
                  encoding="utf-8") as file:
            name = file.read().strip()
        os.makedirs(wheel_directory, exist_ok=True)
        shutil.copyfile(os.path.join(build, "packages", name), os.path.join(wheel_directory, name))
    return name


def build_sdist(sdist_directory, config_settings=None):
    """The sources with PKG-INFO, as velmora-VERSION.tar.gz: the members in order, each
    dated by the release and owned by root, so that the same commit gives the same bytes,
    and a wheel built from it is the one built from the checkout."""
    version = _version()
    folder = f"velmora-{version}"
    epoch = _epoch()
    members = {}  # each file's bytes and whether it runs
    for member in _source_files():
        path = os.path.join(SOURCE, member)
        with open(path, "rb") as file:
            members[member] = (file.read(), os.access(path, os.X_OK))
    members["PKG-INFO"] = (make_wheel.metadata(version, os.path.join(HERE, "README.md")), False)
    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as tarball:
        for member, (data, runs) in sorted(members.items()):
            entry = tarfile.TarInfo(f"{folder}/{member}")
            entry.size, entry.mtime, entry.mode = len(data), epoch, 0o755 if runs else 0o644
            entry.uid = entry.gid = 0
            entry.uname = entry.gname = "root"
            tarball.addfile(entry, io.BytesIO(data))
    os.makedirs(sdist_directory, exist_ok=True)
    name = f"{folder}.tar.gz"
    with open(os.path.join(sdist_directory, name), "wb") as file:
        with gzip.GzipFile(fileobj=file, mode="wb", compresslevel=9, mtime=0, filename="") as gz:
            gz.write(packed.getvalue())
    return name
