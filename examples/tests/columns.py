"""What column_figures.py is tried on: a generated dataset of CSV files whose `reading`
column mixes every kind of cell a data user meets, and a Dask cluster of local processes
(a scheduler and its workers on 127.0.0.1), stopped whatever happens.

    python3 columns.py --write-dataset FOLDER [--rows N] [--files K]
"""
import argparse
import contextlib
import csv
import json
import os
import random
import subprocess
import sys
import time

# Cells that are not numbers, as instruments, people and spreadsheets write them: what
# pandas reads as missing by default (NA, n/a, NaN, null, an empty cell), words, units,
# bounds, thousands separators, spaces, Unicode's minus and Arabic-Indic digits, a
# quote.
TEXTS = ["NA", "n/a", "N/A", "NaN", "nan", "null", "None", "-", "inf", "-inf", "<0.5", ">100",
         "1,200", " 5", "5 ", "5 mg", "error", "1.2.3", "0x1F", "1e", ".", "+", "\u22123.2",
         "\u0661\u0662", '12"', "TRUE"]


def digits(rng, length):
    return "".join(rng.choice("0123456789") for _ in range(length))


def number(rng):
    """A number as people type one: a sign now and then, leading and trailing zeros, a
    point or not, sometimes an exponent, and now and then one of tens of figures."""
    sign = rng.choice(["", "", "", "", "", "-", "-", "+"])
    if rng.random() < 0.002:  # a constant, or a reading of more figures than a float holds
        return sign + digits(rng, 1) + "." + digits(rng, rng.choice([19, 29, 39]))
    if rng.random() < 0.01:
        return sign + rng.choice(["0", "00", "0.0", "0.000", ".0", "0e0"])  # no figures
    shape = rng.random()
    if shape < 0.42:
        mantissa = digits(rng, rng.randrange(1, 6))  # 0070 too: leading zeros
        if rng.random() < 0.3:
            mantissa += "0" * rng.randrange(1, 4)  # 1200: a whole number's trailing zeros
        if shape > 0.35:
            mantissa += "."  # 1200.
    else:
        whole = digits(rng, rng.randrange(1, 6))
        if rng.random() < 0.3:
            whole = rng.choice(["", "0", "00"])  # .5, 0.5, 00.5
        fraction = rng.choice(["", "0", "00", "000"]) + digits(rng, rng.randrange(1, 5))
        if rng.random() < 0.3:
            fraction += "0" * rng.randrange(1, 3)  # 2.50
        mantissa = whole + "." + fraction
    exponent = ""
    if rng.random() < 0.12:
        exponent = rng.choice("eE") + rng.choice(["", "", "-", "+"])
        exponent += digits(rng, rng.randrange(1, 3))
    return sign + mantissa + exponent


def reading(rng):
    draw = rng.random()
    if draw < 0.03:
        return ""
    if draw < 0.09:
        return rng.choice(TEXTS)
    return number(rng)


def write_dataset(folder, rows=1_000_000, files=8, seed=47):
    """`rows` rows in `files` CSV files in `folder` (station, taken, reading, unit); their
    paths. The same arguments give the same bytes."""
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    paths = []
    for index in range(files):
        path = os.path.join(folder, f"readings-{index:02d}.csv")
        with open(path, "w", newline="", encoding="utf-8") as file:
            writer = csv.writer(file, lineterminator="\n")
            writer.writerow(["station", "taken", "reading", "unit"])
            for row in range(rows * (index + 1) // files - rows * index // files):
                # The unit is sometimes what pandas would read as missing: left as typed.
                unit = rng.choice(["mg/L", "mg/L", "mg/L", "ug/L", "NA", ""])
                writer.writerow([f"S{rng.randrange(40):02d}", f"2026-{index + 1:02d}-{row:07d}",
                                 reading(rng), unit])
        paths.append(path)
    return paths


def stop(processes):
    """Stops each process, by its id: asked first, then killed when it does not end."""
    for process in processes:
        if process.poll() is None:
            process.terminate()
    for process in processes:
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def logs(folder):
    """The end of every log the cluster's processes wrote, for a failure's message."""
    ends = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".log"):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as file:
                ends.append(f"--- {name}\n" + "".join(file.readlines()[-15:]))
    return "\n".join(ends)


@contextlib.contextmanager
def cluster(workers, folder, python=sys.executable, timeout=60):
    """`dask scheduler` and `workers` `dask worker` processes of one thread each, all on
    127.0.0.1 at ports the system chooses free, run by `python` (whose packages the
    workers import), their logs and files in `folder`; yields the scheduler's address.
    Every process started is stopped on the way out, also when the block fails."""
    import distributed

    os.makedirs(folder, exist_ok=True)
    started = []

    def start(name, arguments):
        with open(os.path.join(folder, name + ".log"), "w", encoding="utf-8") as log:
            # In a folder of their own, as on machines of their own: a path relative to the
            # client's folder names nothing there.
            started.append(subprocess.Popen([python, "-m", "dask", *arguments], cwd=folder,
                                            stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT))

    def check_running(deadline):
        ended = [process.args for process in started if process.poll() is not None]
        if ended or time.monotonic() > deadline:
            why = f"ended: {ended}" if ended else f"not ready in {timeout} s"
            raise RuntimeError(f"the Dask cluster did not start ({why})\n{logs(folder)}")

    scheduler_file = os.path.join(folder, "scheduler.json")
    try:
        # Port 0: the scheduler takes a free port and writes its address to the file.
        # Should this process be killed before it stops them, the scheduler ends once idle
        # for ten minutes, and the workers a minute after it.
        start("scheduler", ["scheduler", "--host", "127.0.0.1", "--port", "0", "--dashboard-address",
                            "127.0.0.1:0", "--scheduler-file", scheduler_file,
                            "--idle-timeout", "600"])
        deadline = time.monotonic() + timeout
        address = None
        while address is None:
            check_running(deadline)
            time.sleep(0.1)
            try:
                with open(scheduler_file, encoding="utf-8") as file:
                    address = json.load(file)["address"]
            except (FileNotFoundError, json.JSONDecodeError):  # not yet, or not yet whole
                pass
        for index in range(workers):
            start(f"worker-{index}", ["worker", address, "--host", "127.0.0.1", "--nthreads", "1",
                                      "--no-nanny", "--dashboard-address", "127.0.0.1:0",
                                      "--death-timeout", "60",
                                      "--name", f"worker-{index}", "--local-directory",
                                      os.path.join(folder, f"worker-{index}")])
        with distributed.Client(address, timeout=timeout) as client:
            while len(client.scheduler_info()["workers"]) < workers:
                check_running(deadline)
                time.sleep(0.1)
        yield address
    finally:
        stop(started)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--write-dataset", metavar="FOLDER", required=True)
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--files", type=int, default=8)
    parser.add_argument("--seed", type=int, default=47)
    arguments = parser.parse_args()
    for path in write_dataset(arguments.write_dataset, arguments.rows, arguments.files,
                              arguments.seed):
        print(path)


if __name__ == "__main__":
    main()
