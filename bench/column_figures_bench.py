#!/usr/bin/env python3
"""Times examples/column_figures.py's histogram on a million rows of CSV (the dataset of
examples/tests/columns.py, 8 files) on a Dask cluster of this machine's processes, with
1, 2 and 4 workers of one thread each, against one process reading the same files with
pandas and calling the column functions on the whole column. Where the time goes: the
cluster's read alone (each partition's rows counted by len) beside the whole histogram,
and beside the histogram with the files written again, rounded to 3 figures (one task a
file); in the one process, the reading beside count_each, count_number_each and
round_each. The files are in the page cache after the first run. Medians of runs, in rows
a second.

Usage: column_figures_bench.py [--rows 1000000] [--files 8] [--runs 5] [--workers 1 2 4]
                               [--work DIR]

Run it with a Python that has the velmora wheel and Debian's dask installed.
"""
import argparse
import decimal
import os
import statistics
import sys
import tempfile
import time

import dask
import dask.dataframe
import distributed
import numpy
import pandas

import velmora

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "examples"))
sys.path.insert(0, os.path.join(SOURCE, "examples", "tests"))
import column_figures  # noqa: E402
import columns  # noqa: E402
COLUMN = "reading"


def timed(function):
    start = time.perf_counter()
    result = function()
    return time.perf_counter() - start, result


def one_process(paths):
    """Seconds to read the column, and to count it with count_each and count_number_each."""
    read, cells = timed(lambda: pandas.concat(
        [pandas.read_csv(path, usecols=[COLUMN], **column_figures.AS_TYPED)[COLUMN]
         for path in paths], ignore_index=True))
    counted, _ = timed(lambda: velmora.count_each(cells))
    figured, _ = timed(lambda: numpy.bincount(numpy.asarray(velmora.count_number_each(cells)) + 1))
    rounded, _ = timed(lambda: velmora.round_each(cells, 3))
    return read, counted, figured, rounded


def on_cluster(paths, output):
    """Seconds for the cluster to read the column alone, to make its histogram, and to make
    it and write the files again rounded to 3 figures into `output`."""
    frame = dask.dataframe.read_csv(paths, usecols=lambda name: name == COLUMN,
                                    **column_figures.AS_TYPED)
    read, lengths = timed(lambda: frame[COLUMN].map_partitions(len).compute())
    whole, counts = timed(lambda: column_figures.histogram(frame, COLUMN).compute())
    assert int(counts.sum()) == int(sum(lengths))
    files = dask.dataframe.read_csv(paths, blocksize=None, **column_figures.AS_TYPED)
    outputs = [os.path.join(output, os.path.basename(path)) for path in paths]
    rounded, _ = timed(lambda: column_figures.round_files(files, COLUMN, 3, decimal.ROUND_HALF_UP,
                                                         outputs).compute())
    return read, whole, rounded


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--files", type=int, default=8)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4])
    parser.add_argument("--work", help="a folder for the dataset and the clusters' files")
    arguments = parser.parse_args()
    work = arguments.work or tempfile.mkdtemp(prefix="column-figures-")
    paths = columns.write_dataset(os.path.join(work, "readings"), arguments.rows, arguments.files)
    rows = arguments.rows

    def rate(seconds):
        return f"{rows / statistics.median(seconds) / 1e6:6.2f} M"

    print(f"{rows:,} rows in {len(paths)} files, {sum(map(os.path.getsize, paths)) / 1e6:.1f} MB; "
          f"medians of {arguments.runs} runs, rows a second")
    runs = [one_process(paths) for _ in range(arguments.runs + 1)][1:]
    read, counted, figured, rounded = ([run[at] for run in runs] for at in range(4))
    print("one process:")
    for name, seconds in [("pandas.read_csv of the column", read),
                          ("count_each on the whole column", counted),
                          ("count_number_each and bincount", figured),
                          ("round_each to 3 figures", rounded)]:
        print(f"  {name:32s}{rate(seconds)}  ({statistics.median(seconds):.3f} s)")
    together = [r + f for r, f in zip(read, figured)]
    print(f"  {'the read and the figures':32s}{rate(together)}  "
          f"({statistics.median(together):.3f} s)")
    for workers in arguments.workers:
        output = os.path.join(work, f"rounded-{workers}")
        os.makedirs(output, exist_ok=True)
        with columns.cluster(workers, os.path.join(work, f"cluster-{workers}")) as address, \
                distributed.Client(address) as client:
            # The example is a module here, not the script it is when run: the workers are
            # given it to import.
            client.upload_file(column_figures.__file__)
            runs = [on_cluster(paths, output) for _ in range(arguments.runs + 1)][1:]
        print(f"{workers} worker{'s' if workers > 1 else ''}:")
        for at, name in enumerate(["the read alone", "the histogram",
                                   "the histogram, the files rounded"]):
            seconds = [run[at] for run in runs]
            print(f"  {name:32s}{rate(seconds)}  ({statistics.median(seconds):.3f} s)")


if __name__ == "__main__":
    main()
