#!/usr/bin/env python3
"""Times the Python and JavaScript modules against the program on the corpus that
throughput.py writes: Python's count_all on the corpus's bytes and on it as a str, places
on its bytes, a Python loop calling count on each token of the corpus split, the same loop
calling len (what any loop over the tokens costs, the floor for count's), count_each on
the tokens as a list (against the loop calling count), and node's countAll on it as a
string, into a fresh array and into one reused (`into`), beside the making of a new
Int32Array as long as its answers (the floor for any way of handing back a fresh one),
each beside the program reading the same bytes from a file.
Runs interleaved, in one sitting; medians, ratios to the program, and the load on the
machine before and after.

Usage: python bindings_benchmark.py PROGRAM [--node-folder DIR] [--megabytes 50]
                                            [--runs 5] [--work DIR]

Run it with a Python that has the velmora wheel installed. With --node-folder, node
imports velmora from DIR (where the npm package is installed).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import velmora

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from throughput import run_once, write_corpus  # noqa: E402

# Reads the corpus once, then times countAll on it each time an empty line comes in, and
# countAll into one array, made once, for "into"; for a line with a number, it times making
# and filling a new Int32Array as long, the least that handing back that many answers costs.
NODE_TIMER = """
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { countAll } from "velmora";
const text = readFileSync(process.argv[1], "utf8");
const into = new Int32Array(countAll(text).length);
for await (const line of createInterface({ input: process.stdin })) {
  const start = performance.now();
  const counts = line === "" ? countAll(text) : line === "into" ? countAll(text, { into })
                             : new Int32Array(Number(line)).fill(1);
  const seconds = (performance.now() - start) / 1000;
  console.log(JSON.stringify([seconds, counts.length, counts.reduce((a, b) => a + b, 0)]));
}
"""


def timed(function, *args):
    start = time.perf_counter()
    result = function(*args)
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--node-folder", help="where the npm package is installed")
    parser.add_argument("--megabytes", type=int, default=50)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", help="folder for the corpus (default: a temporary one)")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(dir=options.work) as work:
        corpus = os.path.abspath(os.path.join(work, "corpus.txt"))  # node runs elsewhere
        size, tokens = write_corpus(corpus, options.megabytes)
        with open(corpus, "rb") as file:
            data = file.read()
        text = data.decode()
        print(f"corpus: {size / 1e6:.1f} MB, {tokens} tokens (and the word exit, which the "
              f"modules count and the program stops at)")

        node = None
        if options.node_folder:
            node = subprocess.Popen(["node", "--input-type=module", "-e", NODE_TIMER, corpus],
                                    cwd=options.node_folder, stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True)

        def node_run(line):
            node.stdin.write(line + "\n")
            node.stdin.flush()
            seconds, count, total = json.loads(node.stdout.readline())
            return seconds, (count, total)

        runs = {
            "program": lambda: (run_once([options.program], corpus), None),
            "count_all(bytes)": lambda: timed(velmora.count_all, data),
            "count_all(str)": lambda: timed(velmora.count_all, text),
            "places(bytes)": lambda: timed(velmora.places, data),
            "count per token": lambda: timed(
                lambda: [velmora.count(token) for token in data.split()]),
            "len per token": lambda: timed(lambda: [len(token) for token in data.split()]),
        }
        if hasattr(velmora, "count_each"):
            cells = data.split()
            runs["count_each(list)"] = lambda: timed(velmora.count_each, cells)
        if node:
            runs["node countAll"] = lambda: node_run("")
            runs["node countAll into"] = lambda: node_run("into")
            answers_length = str(len(velmora.count_all(data)))
            runs["node Int32Array"] = lambda: node_run(answers_length)
        times = {name: [] for name in runs}
        answers = {}
        load_before = os.getloadavg()
        for _ in range(options.runs):  # interleaved, so that load on the machine hits all alike
            for name, run in runs.items():
                seconds, answer = run()
                times[name].append(seconds)
                answers[name] = answer
        if node:
            node.stdin.close()
            node.wait()

        # All of them answered alike: as many tokens (the modules count "exit" too), and
        # the same counts.
        counts = list(velmora.count_all(data))
        assert counts == answers["count per token"] == list(answers["places(bytes)"].counts)
        if "count_each(list)" in answers:
            assert list(answers["count_each(list)"]) == counts
        if node:
            assert answers["node countAll"] == answers["node countAll into"] == \
                (len(counts), sum(counts))

        medians = {name: statistics.median(values) for name, values in times.items()}
        program = medians["program"]
        for name, median in medians.items():
            print(f"{name:18} median {median * 1000:8.1f} ms  {size / median / 1e6:7.1f} MB/s  "
                  f"{median / program:6.2f}x the program")
        for loop in ["count per token", "len per token"]:
            print(f"{loop} / count_all(bytes): "
                  f"{medians[loop] / medians['count_all(bytes)']:.1f}")
        if "count_each(list)" in medians:
            print(f"count per token / count_each(list): "
                  f"{medians['count per token'] / medians['count_each(list)']:.1f}")
        print("load average (1, 5, 15 min): before " +
              ", ".join(f"{load:.2f}" for load in load_before) + "; after " +
              ", ".join(f"{load:.2f}" for load in os.getloadavg()))


if __name__ == "__main__":
    main()
