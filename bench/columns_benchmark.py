#!/usr/bin/env python3
"""Times the Python module's columns against the loops a user would write without them, on
the same cells, in one sitting: count_each against a loop calling count (on a list of str,
of bytes, and numpy arrays of str_ and bytes_ where numpy is installed); count_number_each
against a loop calling count_number; round_each against a loop calling round, and against
the loop a user of the decimal module writes to get the same answers (decimal_loop). The
cells are numbers as data holds them: signs, points, exponents, trailing zeros, a few that
are not numbers. Interleaved runs, medians, and each loop's time as a ratio to the column's.

Usage: python columns_benchmark.py [--cells 1000000] [--runs 7] [--figures 3]

Run it with a Python that has the velmora wheel installed.
"""
import argparse
import decimal
import random
import statistics
import time

import velmora

try:
    import numpy
except ImportError:
    numpy = None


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


def decimal_loop(cells, figures, rounding=decimal.ROUND_HALF_UP):
    """round_each's answers by the decimal module: each cell rounded by a Context of
    `figures` digits (create_decimal, the quickest exact rounding decimal has), then written
    as velmora writes it: its significant trailing zeros kept (1204 to 3 is 1.20e3, not
    1.20E+3), in the notation and with the sign it was given; None where it is no number,
    and a zero as it was typed."""
    context = decimal.Context(prec=figures, rounding=rounding, Emax=decimal.MAX_EMAX,
                              Emin=decimal.MIN_EMIN)
    create = context.create_decimal
    rounded = []
    append = rounded.append
    for cell in cells:
        try:
            value = create(cell)
        except decimal.InvalidOperation:
            append(None)
            continue
        # decimal reads more than a number: "inf", " 1", "1_000", other scripts' digits.
        if not value.is_finite() or not cell.isascii() or cell.strip() != cell or "_" in cell:
            append(None)
            continue
        if not value:
            append(cell)
            continue
        # The figures kept, padded to `figures`, and the power of ten of the last.
        _, kept, exponent = value.as_tuple()
        digits = "%d" % int(value.scaleb(-exponent).copy_abs()) + "0" * (figures - len(kept))
        last = exponent - (figures - len(kept))
        sign = cell[0] if cell[0] in "+-" else ""
        letter = "e" if "e" in cell else "E" if "E" in cell else ""
        if letter or (last > 0 and digits[-1] == "0"):
            point = "." if figures > 1 else ""
            append(f"{sign}{digits[0]}{point}{digits[1:]}{letter or 'e'}{last + figures - 1}")
        elif last < 0:
            whole = figures + last
            append(f"{sign}{digits[:whole]}.{digits[whole:]}" if whole > 0 else
                   f"{sign}0.{'0' * -whole}{digits}")
        elif last == 0:
            append(f"{sign}{digits}." if digits[-1] == "0" else sign + digits)
        else:
            append(f"{sign}{digits}{'0' * last}")
    return rounded


def decimal_rounding_alone(cells, figures):
    """The rounding of decimal_loop without the writing: not the same answers (1.20E+3 for
    1204, 1E+1 for 9.99 to 1), the floor of any loop over decimal."""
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
        "loop calling count": lambda: [count(cell) for cell in cells],
        "count_each(bytes)": lambda: velmora.count_each(byte_cells),
        "loop calling count(bytes)": lambda: [count(cell) for cell in byte_cells],
    }
    if numpy is not None:
        str_array, bytes_array = numpy.array(cells), numpy.array(byte_cells)
        runs.update({
            "count_each(str_ array)": lambda: velmora.count_each(str_array),
            "loop calling count(str_ array)": lambda: [count(cell) for cell in str_array],
            "count_each(bytes_ array)": lambda: velmora.count_each(bytes_array),
            "loop calling count(bytes_ array)": lambda: [count(cell) for cell in bytes_array],
        })
    runs.update({
        "count_number_each": lambda: velmora.count_number_each(cells),
        "loop calling count_number": lambda: [number_figures(cell) for cell in cells],
        "round_each": lambda: velmora.round_each(cells, figures),
        "loop calling round": lambda: [rounded(cell) for cell in cells],
        "loop of decimal, same answers": lambda: decimal_loop(cells, figures),
        "decimal's rounding alone": lambda: decimal_rounding_alone(cells, figures),
    })
    times = {name: [] for name in runs}
    answers = {}
    for _ in range(options.runs):
        for name, run in runs.items():
            start = time.perf_counter()
            answers[name] = run()
            times[name].append(time.perf_counter() - start)
    for name, answer in answers.items():
        if name.startswith("count_each") or name.startswith("loop calling count("):
            assert list(answer) == answers["loop calling count"], name
    assert list(answers["count_number_each"]) == answers["loop calling count_number"]
    assert answers["round_each"] == answers["loop calling round"]
    assert answers["round_each"] == answers["loop of decimal, same answers"]

    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"{options.cells} cells, {options.runs} interleaved runs, medians; rounding to "
          f"{figures} figures")
    for name, median in medians.items():
        print(f"  {name:34} {median * 1e3:8.1f} ms  {median / options.cells * 1e9:7.1f} ns a cell")
    pairs = [(name.replace("count_each", "loop calling count"), name)
             for name in medians if name.startswith("count_each")]
    pairs += [("loop calling count_number", "count_number_each"),
              ("loop calling round", "round_each"),
              ("loop of decimal, same answers", "round_each"),
              ("decimal's rounding alone", "round_each")]
    for loop, column in pairs:
        print(f"  {loop} / {column}: {medians[loop] / medians[column]:.1f}")


if __name__ == "__main__":
    main()
