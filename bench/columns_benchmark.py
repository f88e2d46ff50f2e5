#!/usr/bin/env python3
"""Times the Python module's columns against the loops a user would write without them, on
the same cells, in one sitting: count_each against a loop calling count; count_number_each
against a loop calling count_number; round_each against a loop calling round, and against
the loop a user of the decimal module writes (a Context of N digits rounding each cell,
the cells that are not numbers None). The cells are numbers as data holds them: signs,
points, exponents, trailing zeros, a few that are not numbers. Interleaved runs, medians,
and each loop's time as a ratio to the column's.

Usage: python columns_benchmark.py [--cells 1000000] [--runs 7] [--figures 3]

Run it with a Python that has the velmora wheel installed.
"""
import argparse
import decimal
import random
import statistics
import time

import velmora


def make_cells(count, seed=1):
    rng = random.Random(seed)
    cells = []
    for _ in range(count):
        if rng.random() < 0.02:
            cells.append(rng.choice(["n/a", "", "-", "1,5", "abc"]))
            continue
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 7)))
        point = rng.randint(0, len(digits))
        number = digits[:point] + "." + digits[point:] if rng.random() < 0.7 else digits
        cells.append(rng.choice(["", "", "", "-", "+"]) + number +
                     rng.choice(["", "", "", "", "e3", "E-2", "e+12"]))
    return cells


def decimal_loop(cells, figures):
    """What a user writes with the decimal module: each cell rounded to `figures` digits by
    a Context, None where decimal reads no number."""
    context = decimal.Context(prec=figures, rounding=decimal.ROUND_HALF_UP)
    rounded = []
    for cell in cells:
        try:
            rounded.append(str(context.create_decimal(cell)))
        except decimal.InvalidOperation:
            rounded.append(None)
    return rounded


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cells", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--figures", type=int, default=3)
    options = parser.parse_args()
    cells = make_cells(options.cells)
    byte_cells = [cell.encode() for cell in cells]
    figures = options.figures
    count, count_number, round_one = velmora.count, velmora.count_number, velmora.round

    def number_figures(cell):
        try:
            return count_number(cell)
        except ValueError:
            return -1

    def rounded(cell):
        try:
            return round_one(cell, figures)
        except ValueError:
            return None

    runs = {
        "count_each": lambda: velmora.count_each(cells),
        "count_each(bytes)": lambda: velmora.count_each(byte_cells),
        "loop calling count": lambda: [count(cell) for cell in cells],
        "loop calling count(bytes)": lambda: [count(cell) for cell in byte_cells],
        "count_number_each": lambda: velmora.count_number_each(cells),
        "loop calling count_number": lambda: [number_figures(cell) for cell in cells],
        "round_each": lambda: velmora.round_each(cells, figures),
        "loop calling round": lambda: [rounded(cell) for cell in cells],
        "loop of decimal": lambda: decimal_loop(cells, figures),
    }
    times = {name: [] for name in runs}
    answers = {}
    for _ in range(options.runs):
        for name, run in runs.items():
            start = time.perf_counter()
            answers[name] = run()
            times[name].append(time.perf_counter() - start)
    assert list(answers["count_each"]) == answers["loop calling count"]
    assert list(answers["count_each(bytes)"]) == answers["loop calling count"]
    assert list(answers["count_number_each"]) == answers["loop calling count_number"]
    assert answers["round_each"] == answers["loop calling round"]

    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"{options.cells} cells, {options.runs} interleaved runs, medians; rounding to "
          f"{figures} figures")
    for name, median in medians.items():
        print(f"  {name:28} {median * 1e3:8.1f} ms  {median / options.cells * 1e9:6.1f} ns a cell")
    for loop, column in [("loop calling count", "count_each"),
                         ("loop calling count(bytes)", "count_each(bytes)"),
                         ("loop calling count_number", "count_number_each"),
                         ("loop calling round", "round_each"), ("loop of decimal", "round_each")]:
        print(f"  {loop} / {column}: {medians[loop] / medians[column]:.1f}")


if __name__ == "__main__":
    main()
