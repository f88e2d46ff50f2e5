#!/usr/bin/env python3
"""Builds programs in C against an installed C library as its users would, and runs them:
the example (examples/count_tokens.c) on a fixed text, and, given the plain count's
library, the test of the C library (library_test.c). Also reads what the shared library
exports.

Usage: consumers.py PREFIX WORK [--cmake [--static] | --pkg-config] [--cc CC]
                    [--toolchain FILE] [--c-flags FLAGS] [--link-flags FLAGS] [--emulator CMD]
                    [--plain-count LIBRARY [--group GROUP]...]
       consumers.py --exports LIBRARY HEADER VERSION_SCRIPT
PREFIX is where the library is installed (a tree under it, or a package unpacked there);
WORK a folder of the consumer's own. With --cmake (the default) the consumer project in
consumer/ finds the library with find_package(Velmora), taking Velmora::velmora_static
with --static; with --pkg-config it is compiled by CC (default cc) with the flags that
`pkg-config --cflags --libs velmora` gives. C-FLAGS are for compiling and linking alike,
LINK-FLAGS for linking only. The programs run under CMD where given, its
words split at semicolons. --exports checks that the library exports the functions the
header declares and nothing else, each at its node of the version script.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from emulation import Silent, once_more_if_silent  # noqa: E402  (in tests/)
EXAMPLE = os.path.join(SOURCE, "examples", "count_tokens.c")

# The example's input, a NUL and what comes after it included, and its answers.
EXAMPLE_INPUT = b"100 2.50\r\n0.0050 exit\t1.0 -5 1e5\n\n   0.000\n1.2.3\x00 7 8\n"
EXAMPLE_OUTPUT = "1\n3\n2\n4\n2\n2\n3\n0\n4\n"


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}):\n"
                 f"{result.stdout}{result.stderr}")
    return result.stdout


def pkg_config_folder(prefix):
    """The folder under PREFIX that holds velmora.pc."""
    found = glob.glob(os.path.join(prefix, "lib", "**", "velmora.pc"), recursive=True)
    if len(found) != 1:
        sys.exit(f"not one velmora.pc under {prefix}: {found}")
    return os.path.dirname(found[0])


def build_with_cmake(prefix, work, static=False, plain_count=None, toolchain=None, c_flags="",
                     cc=None, link_flags=""):
    """Configures and builds the consumer project, with CC where given; returns the folder
    of its programs."""
    build = os.path.join(work, "build")
    shutil.rmtree(build, ignore_errors=True)
    command = ["cmake", "-S", os.path.join(HERE, "consumer"), "-B", build,
               f"-DCMAKE_PREFIX_PATH={os.path.abspath(prefix)}",
               f"-DVELMORA_CONSUMER_STATIC={'ON' if static else 'OFF'}",
               f"-DPLAIN_COUNT={plain_count or ''}", f"-DCMAKE_C_FLAGS={c_flags}",
               f"-DCMAKE_EXE_LINKER_FLAGS={c_flags} {link_flags}"]
    if toolchain:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
    elif cc:
        command.append(f"-DCMAKE_C_COMPILER={cc}")
    run(command)
    run(["cmake", "--build", build])
    return build


def build_with_pkg_config(prefix, work, cc="cc", plain_count=None, c_flags="", link_flags=""):
    """Compiles the example, and the test given the plain count, each with one command
    line and the flags pkg-config gives; returns the folder of the programs."""
    build = os.path.join(work, "pkg-config")
    shutil.rmtree(build, ignore_errors=True)
    os.makedirs(build)
    environment = dict(os.environ, PKG_CONFIG_LIBDIR=pkg_config_folder(prefix))
    environment.pop("PKG_CONFIG_PATH", None)
    if os.path.abspath(prefix).endswith("/usr"):
        # An unpacked Debian package: its velmora.pc names /usr, under the folder it lies in.
        environment["PKG_CONFIG_SYSROOT_DIR"] = os.path.dirname(os.path.abspath(prefix))
    flags = run(["pkg-config", "--cflags", "--libs", "velmora"], env=environment).split()
    # Where the shared library is found when the program runs, as it is installed nowhere
    # the loader looks.
    runpath = [f"-Wl,-rpath,{flag[2:]}" for flag in flags if flag.startswith("-L")]
    common = [cc, "-std=c11", "-Wall", "-Wextra", "-Wpedantic", "-Werror", *c_flags.split()]
    linking = [*runpath, *link_flags.split()]
    run([*common, EXAMPLE, "-o", os.path.join(build, "count_tokens"), *flags, *linking])
    if plain_count:
        run([*common, "-pthread", os.path.join(HERE, "library_test.c"), "-o",
             os.path.join(build, "library_test"), *flags, plain_count, *linking,
             f"-Wl,-rpath,{os.path.dirname(plain_count)}"])
    return build


def run_program(command, emulated, **options):
    """Runs a program built here, its output captured; under an emulator, once more when
    nothing at all came from it and it failed."""
    def attempt():
        result = subprocess.run(command, capture_output=True, **options)
        if not (result.stdout or result.stderr) and result.returncode != 0:
            raise Silent(f"nothing, and status {result.returncode}")
        return result
    return once_more_if_silent(attempt, emulated)


def check_example(programs, emulator=()):
    """Runs the example on its text; returns what went wrong, or None."""
    result = run_program([*emulator, os.path.join(programs, "count_tokens")], bool(emulator),
                         input=EXAMPLE_INPUT)
    output = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0 or output != EXAMPLE_OUTPUT:
        return (f"count_tokens answered {output!r} with status {result.returncode}, "
                f"not {EXAMPLE_OUTPUT!r}:\n{result.stderr.decode('utf-8', 'replace')}")
    return None


def header_functions(header):
    """The functions the header declares for the library to export."""
    with open(header, encoding="utf-8") as file:
        text = file.read()
    return set(re.findall(r"^VELMORA_API\b[^(;]*?\b(velmora_\w+)\(", text, re.MULTILINE))


def version_script_nodes(script):
    """Each function the version script names, with its node."""
    with open(script, encoding="utf-8") as file:
        text = re.sub(r"/\*.*?\*/", "", file.read(), flags=re.DOTALL)
    names = {}
    for node, body in re.findall(r"(\w[\w.]*)\s*\{(.*?)\}", text, re.DOTALL):
        global_part = body.split("local:")[0].replace("global:", "")
        for name in re.findall(r"(\w+)\s*;", global_part):
            names[name] = node
    return names


def exported_symbols(library):
    """The symbols the library defines for others, each with its version, as readelf reads
    them (for any architecture); version nodes are left out."""
    table = run(["readelf", "--dyn-syms", "--wide", library])
    exported = {}
    for line in table.splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].endswith(":") or fields[6] == "UND":
            continue
        if fields[4] not in ("GLOBAL", "WEAK") or fields[3] not in ("FUNC", "OBJECT", "IFUNC"):
            continue
        if fields[6] == "ABS" and fields[2] == "0":
            continue  # a version node's own symbol
        name, _, version = fields[7].partition("@")
        exported[name] = version.lstrip("@")
    return exported


def check_exports(library, header, version_script):
    """What is wrong with the library's exports, as a list of sentences."""
    problems = []
    declared = header_functions(header)
    listed = version_script_nodes(version_script)
    exported = exported_symbols(library)
    if not declared:
        problems.append(f"{header} declares no VELMORA_API functions")
    if set(listed) != declared:
        problems.append(f"the version script lists {sorted(listed)}, the header declares "
                        f"{sorted(declared)}")
    if set(exported) != declared:
        problems.append(f"the library exports {sorted(exported)}, the header declares "
                        f"{sorted(declared)}")
    for name, version in sorted(exported.items()):
        if name in listed and version != listed[name]:
            problems.append(f"{name} is exported at version {version!r}, not {listed[name]!r}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("prefix", nargs="?")
    parser.add_argument("work", nargs="?")
    parser.add_argument("--exports", nargs=3, metavar=("LIBRARY", "HEADER", "VERSION_SCRIPT"))
    parser.add_argument("--pkg-config", action="store_true")
    parser.add_argument("--static", action="store_true")
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--toolchain")
    parser.add_argument("--c-flags", default="")
    parser.add_argument("--link-flags", default="")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--plain-count")
    parser.add_argument("--group", action="append", default=[])
    options = parser.parse_args()
    if options.exports:
        problems = check_exports(*options.exports)
        print("\n".join(problems) or "exports: the header's functions, and nothing else")
        sys.exit(1 if problems else 0)
    if not (options.prefix and options.work):
        parser.error("PREFIX and WORK are needed")

    emulator = [word for word in options.emulator.split(";") if word]
    if options.pkg_config:
        programs = build_with_pkg_config(options.prefix, options.work, options.cc,
                                         options.plain_count, options.c_flags,
                                         options.link_flags)
    else:
        programs = build_with_cmake(options.prefix, options.work, options.static,
                                    options.plain_count, options.toolchain, options.c_flags,
                                    options.cc, options.link_flags)
    problem = check_example(programs, emulator)
    if problem:
        sys.exit(problem)
    print("count_tokens: right")
    if options.plain_count:
        for group in options.group or [None]:
            command = [*emulator, os.path.join(programs, "library_test")]
            if group:
                command.append(group)
            print(" ".join(command), flush=True)
            result = run_program(command, bool(emulator))
            sys.stdout.buffer.write(result.stdout + result.stderr)
            sys.stdout.flush()
            status = result.returncode
            if status != 0:
                sys.exit(f"library_test {group or ''} failed with status {status}")


if __name__ == "__main__":
    main()
