#!/usr/bin/env python3
"""Counts the program's instructions per token on a corpus, by step, with callgrind:
classification (the kernel's vector or word code), marking (the rules on each stretch;
with the classification where the kernel marks in lanes, whose vector code it is too),
answering (each token's count and answer), scans (the searches for the stop word's letter
and a NUL byte, where the kernel does not look for them as it classifies) and the rest (start-up, reading and writing). Build the program with
debug information (the bench preset does) so that each instruction has its source file.

Usage: instructions.py PROGRAM [--megabytes 2] [--work DIR]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from throughput import write_corpus  # noqa: E402

STEPS = ("classification", "marking", "answering", "scans", "rest")


def step_of(source, function):
    """The step an instruction of `function`, from `source`, belongs to."""
    if "FindByte" in function or "memchr" in function:
        return "scans"
    if "MarkBatch" in function or "MarkInLanes" in function:
        # BMI2's deposit and extract serve only a kernel's own RunsBackFrom: marking.
        kernel_code = re.search(r"(kernels/|intrin\.h)", source) and "bmi2intrin" not in source
        return "classification" if kernel_code else "marking"
    if any(name in function for name in ("CountPiece", "CountBatch", "AnswerBlock",
                                         "RunPromptLoop", "WriteCount")):
        return "answering"
    return "rest"


def kernel_rule_instructions(out):
    """The instructions of the lines of the kernels' own RunsBackFrom, from callgrind's
    output written with names and line numbers in full."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    rule_lines = {}  # a kernel's file name: the lines of its RunsBackFrom
    for path in glob.glob(os.path.join(root, "engine", "kernels", "*.[hc]*")):
        with open(path) as source:
            lines = source.read().splitlines()
        for number, code in enumerate(lines, 1):
            match = re.match(r"(\s*)static \S+ RunsBackFrom\(", code)
            if match:
                closing = match.group(1) + "}"
                end = next(n for n in range(number, len(lines) + 1) if lines[n - 1] == closing)
                rule_lines.setdefault(os.path.basename(path), set()).update(
                    range(number, end + 1))
    instructions = 0
    in_file = set()
    after_call = False
    with open(out) as data:
        for line in data:
            if line.startswith(("fl=", "fi=", "fe=")):
                name = line[3:].strip()
                kernel = "/kernels/" in name and os.path.basename(name)
                in_file = rule_lines.get(kernel, set()) if kernel else set()
            elif line.startswith("calls="):
                after_call = True  # the next line is the call's cost, not this line's
            elif line[:1].isdigit():
                if not after_call:
                    number, cost = line.split()[:2]
                    if int(number) in in_file:
                        instructions += int(cost)
                after_call = False
    return instructions


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--megabytes", type=float, default=2)
    parser.add_argument("--work")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=arguments.work) as work:
        corpus = os.path.join(work, "corpus.txt")
        _, tokens = write_corpus(corpus, arguments.megabytes)
        out = os.path.join(work, "callgrind.out")
        with open(corpus, "rb") as stdin:
            subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                            "--compress-strings=no", "--compress-pos=no",
                            arguments.program], stdin=stdin, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
        report = subprocess.run(["callgrind_annotate", "--threshold=100", "--auto=no", out],
                                capture_output=True, text=True, check=True).stdout
        kernel_rules = kernel_rule_instructions(out)
    counts = dict.fromkeys(STEPS, 0)
    total = 0
    in_lanes = "MarkInLanes" in report
    for line in report.splitlines():
        match = re.match(r"\s*([\d,]+) \([\s\d.]+%\)\s+(.*?):(.*)$", line)
        if not match:
            continue
        instructions = int(match.group(1).replace(",", ""))
        if match.group(2) == "PROGRAM TOTALS":
            continue
        counts[step_of(match.group(2), match.group(3))] += instructions
        total += instructions
    # A kernel's own way to a rule's step (its RunsBackFrom) is marking, though its
    # source is the kernel's.
    counts["classification"] -= kernel_rules
    counts["marking"] += kernel_rules
    print(f"{tokens} tokens, {total} instructions")
    if in_lanes:
        # Marked in lanes, the rules' steps are the kernel's vector instructions, whose
        # lines are the compiler's headers as the classification's are: the two together.
        counts["classification"] += counts.pop("marking")
    for step in counts:
        name = "classification and marking" if in_lanes and step == "classification" else step
        print(f"{name:15} {counts[step] / tokens:6.1f} per token")
    print(f"{'all':15} {total / tokens:6.1f} per token")


if __name__ == "__main__":
    main()
