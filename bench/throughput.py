#!/usr/bin/env python3
"""Times the program on a large file of numbers against the I/O floor and two
byte-at-a-time filters.

Usage: throughput.py PROGRAM [--floor IO_FLOOR] [--baseline STREAM_LOOP]
                     [--emulator CMD] [--megabytes 50] [--runs 5] [--starts 31]
                     [--token-mib 64] [--pipe-token-mib 2100] [--work DIR]
       throughput.py --write-corpus PATH [--megabytes 50]

Writes a deterministic corpus (several numbers to a line, ending in "exit"), then runs
the program, the I/O floor (a C program that reads the same input in the same blocks and
writes as many bytes as the program's answers, doing nothing else), `tr -s ' ' '\\n'` and
`wc -w` on it in turn, output to /dev/null, and prints medians, ratios, throughput and the
program's peak memory, also for one very long token in a file and one longer than a
count can say, made as it is piped in. Beside them, the start of the program and of the
floor on empty input through a pipe, in turn: CPU time and page faults, as medians. With
--emulator (e.g. wine64), the program, the floor and the stream loop run under it, and
memory is not measured. With --write-corpus it only writes the corpus, for other
benchmarks (bench/library_benchmark).
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def make_token(rng):
    """A realistic mix: integers with and without trailing zeros, decimals, leading-zero
    fractions, signs and exponents, 1 to 20 bytes."""
    kind = rng.randrange(7)
    digits = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    figure = lambda: rng.choice("123456789")
    if kind == 0:
        token = figure() + digits(rng.randrange(0, 9))
    elif kind == 1:
        token = figure() + digits(rng.randrange(0, 5)) + "0" * rng.randrange(1, 6)
    elif kind == 2:
        token = figure() + digits(rng.randrange(0, 5)) + "." + digits(rng.randrange(1, 8))
    elif kind == 3:
        token = "0." + "0" * rng.randrange(0, 5) + figure() + digits(rng.randrange(0, 6))
    elif kind == 4:
        token = rng.choice("+-") + figure() + "." + digits(rng.randrange(0, 8))
    elif kind == 5:
        token = figure() + "." + digits(rng.randrange(0, 6)) + "e" + rng.choice(["", "-", "+"]) \
            + figure() + digits(rng.randrange(0, 2))
    else:
        token = "0" * rng.randrange(1, 4) + figure() + digits(rng.randrange(0, 6))
    return token[:20]


def write_corpus(path, megabytes):
    rng = random.Random(20261215)
    target = megabytes * 1_000_000
    tokens = 0
    with open(path, "w") as corpus:
        # A block of lines is repeated with a fresh shuffle, which keeps generation fast.
        lines = [" ".join(make_token(rng) for _ in range(rng.randrange(1, 9)))
                 for _ in range(20000)]
        block = "\n".join(lines) + "\n"
        block_tokens = sum(len(line.split()) for line in lines)
        written = 0
        while written < target:
            corpus.write(block)
            written += len(block)
            tokens += block_tokens
            rng.shuffle(lines)
            block = "\n".join(lines) + "\n"
        corpus.write("exit\n")
    return os.path.getsize(path), tokens


def output_size(command, input_path):
    """How many bytes `command` writes for `input_path`."""
    with open(input_path, "rb") as stdin, tempfile.TemporaryFile() as stdout:
        subprocess.run(command, stdin=stdin, stdout=stdout, check=True)
        return stdout.seek(0, os.SEEK_END)


def run_once(command, input_path):
    """Wall time of one run, in seconds."""
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.run(command, stdin=stdin, stdout=stdout).returncode
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    return elapsed


def start(command):
    """CPU time in seconds and page faults of one run on empty input through a pipe,
    output to /dev/null, as the system counts them for the process."""
    read_end, write_end = os.pipe()
    os.close(write_end)
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        pid = os.posix_spawnp(command[0], command, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, read_end, 0), (os.POSIX_SPAWN_DUP2, null, 1)])
        _, status, usage = os.wait4(pid, 0)
    finally:
        os.close(read_end)
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed on empty input with status "
                 f"{os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime, usage.ru_minflt + usage.ru_majflt


def peak_memory(command, input_path):
    """Peak resident memory of one run, in MiB, as /usr/bin/time sees it. (A child of
    this script would report the script's own memory, which it starts with.)"""
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=stdin,
                                stdout=stdout, stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.split()[-1]) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?")
    parser.add_argument("--write-corpus", metavar="PATH", help="only write the corpus to PATH")
    parser.add_argument("--baseline", help="a straightforward stream loop, for comparison")
    parser.add_argument("--floor", help="the I/O floor program (io_floor)")
    parser.add_argument("--emulator", default="", help="runs the built programs, e.g. wine64")
    parser.add_argument("--megabytes", type=int, default=50)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--starts", type=int, default=31,
                        help="runs on empty input, for the start-up")
    parser.add_argument("--token-mib", type=int, default=64)
    parser.add_argument("--pipe-token-mib", type=int, default=2100)
    parser.add_argument("--work", help="folder for the corpus (default: a temporary one)")
    options = parser.parse_args()
    if options.write_corpus:
        size, tokens = write_corpus(options.write_corpus, options.megabytes)
        print(f"corpus: {size / 1e6:.1f} MB, {tokens} tokens, in {options.write_corpus}")
        return
    if not options.program:
        parser.error("the program to time is needed")

    with tempfile.TemporaryDirectory(dir=options.work) as work:
        corpus = os.path.join(work, "corpus.txt")
        size, tokens = write_corpus(corpus, options.megabytes)
        print(f"corpus: {size / 1e6:.1f} MB, {tokens} tokens")

        emulator = options.emulator.split()
        program = emulator + [options.program]
        commands = {"program": program}
        if options.floor:
            answers = output_size(program, corpus)
            commands["floor"] = emulator + [options.floor, str(size), str(answers)]
        commands.update({"tr": ["tr", "-s", " ", "\n"], "wc": ["wc", "-w"]})
        if options.baseline:
            commands["stream loop"] = emulator + [options.baseline]
        times = {name: [] for name in commands}
        for _ in range(options.runs):  # interleaved, so that load on the machine hits all alike
            for name, command in commands.items():
                times[name].append(run_once(command, corpus))
        medians = {name: statistics.median(values) for name, values in times.items()}
        for name, median in medians.items():
            print(f"{name:12} median {median * 1000:8.1f} ms  {size / median / 1e6:7.1f} MB/s")
        median = medians["program"]
        ratios = [f"program/{name} {median / medians[name]:.2f}"
                  for name in ("floor", "tr", "wc") if name in medians]
        print("   ".join(ratios))
        if options.baseline:
            print(f"stream loop/program {medians['stream loop'] / median:.1f}")
        print(f"program: {tokens / median / 1e6:.1f} M tokens/s")

        starters = {"program": program}
        if options.floor:
            with tempfile.NamedTemporaryFile(dir=work) as empty:
                banner = output_size(program, empty.name)
            starters["floor"] = emulator + [options.floor, "0", str(banner)]
        starts = {name: [] for name in starters}
        for _ in range(options.starts):
            for name, command in starters.items():
                starts[name].append(start(command))
        cpu = {name: statistics.median(run[0] for run in runs) for name, runs in starts.items()}
        for name, runs in starts.items():
            faults = statistics.median(run[1] for run in runs)
            print(f"{name:12} start   {cpu[name] * 1000:8.2f} ms CPU  {faults:5.0f} page faults")
        if options.floor:
            print(f"start-up: program/floor {cpu['program'] / cpu['floor']:.2f}")
        if emulator:
            return
        print(f"program: peak memory {peak_memory(program, corpus):.1f} MiB")

        token_path = os.path.join(work, "token.txt")
        length = options.token_mib << 20
        with open(token_path, "wb") as token_file:
            token_file.write(b"1" + b"0" * (length - 2) + b"1\nexit\n")
        result = subprocess.run(program, stdin=open(token_path, "rb"), capture_output=True,
                                check=True)
        answered = result.stdout.split(b"\n")[1].lstrip(b"> ")
        print(f"one {options.token_mib} MiB token from a file: answered {answered.decode()} "
              f"({'right' if answered == str(length).encode() else 'WRONG'}), "
              f"peak memory {peak_memory(program, token_path):.1f} MiB")

        # "1", then zeros, then a point, made as it is read: more bytes than memory holds
        # and than a count can say, which saturates.
        zeros = options.pipe_token_mib << 20
        generator = subprocess.Popen(
            ["sh", "-c", f"printf 1; head -c {zeros} /dev/zero | tr '\\0' 0; printf '.\\n'"],
            stdout=subprocess.PIPE)
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + program, stdin=generator.stdout,
                                capture_output=True, check=True)
        generator.wait()
        answered = result.stdout.split(b"\n")[1].lstrip(b"> ")
        expected = min(zeros + 1, 2**31 - 1)
        peak = int(result.stderr.split()[-1]) / 1024
        print(f"one token of {zeros + 2} bytes through a pipe: answered {answered.decode()} "
              f"({'right' if answered == str(expected).encode() else 'WRONG'}), "
              f"peak memory {peak:.1f} MiB")

if __name__ == "__main__":
    main()
