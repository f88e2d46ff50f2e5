#!/usr/bin/env python3
"""How precisely a column of CSV files was recorded: for each number of significant figures,
how many of the column's cells have it, then how many cells are not numbers at all;
tab-separated under a header line. With --round N, the files are written again into an
output folder, that column rounded to N figures and every other cell as it was. The work
runs on Dask: on a running scheduler (--scheduler), or else on this machine's processes.

    column_figures.py 'readings/*.csv' reading
    column_figures.py 'readings/*.csv' reading --round 3 --output rounded --plot figures.png
    column_figures.py 'readings/*.csv' reading --scheduler tcp://10.0.0.5:8786

Each cell is read as text, exactly as it was typed (pandas' default reading makes 2.50 the
float 2.5 and n/a a missing value, and their figures are lost), and its figures are those
of velmora.count_number: a number's own, without its sign or exponent.
"""
import argparse
import decimal
import os
import sys

# Every cell as typed: no types guessed, nothing read as missing.
AS_TYPED = {"dtype": str, "keep_default_na": False, "na_filter": False}
NOT_A_NUMBER = "not a number"


# --- what Dask's workers run, on one partition of the files at a time: the velmora module
# is imported there, and only these functions and their arguments travel.

def figures_of(cells):
    """Each cell's figures, as velmora.count_number gives them; -1 for a cell that is not a
    number."""
    import numpy
    import pandas
    import velmora

    return pandas.Series(numpy.asarray(velmora.count_number_each(cells)), index=cells.index)


def rounded(frame, column, figures, rounding):
    """`frame` with `column` rounded to `figures` figures, its cells that are not numbers as
    they were."""
    import pandas
    import velmora

    cells = frame[column]
    answers = pandas.Series(velmora.round_each(cells, figures, rounding=rounding),
                            index=cells.index, dtype=object)
    return frame.assign(**{column: answers.where(answers.notna(), cells)})


def round_file(frame, column, figures, rounding, path):
    """Writes a whole file's `frame` again to `path`, `column` rounded; gives the count of the
    column's cells by their figures as they were, as histogram's."""
    if "://" not in path:  # a folder of this worker's, as a URL's is not
        os.makedirs(os.path.dirname(path), exist_ok=True)
    rounded(frame, column, figures, rounding).to_csv(path, index=False)
    return figures_of(frame[column]).value_counts()


def added(counts):
    """The counts of many files' cells by their figures, added."""
    import pandas

    return pandas.concat(counts).groupby(level=0).sum()


# --- the client: what is read, computed and written where

def expand(patterns):
    """The files that the paths and globs name (on a filesystem of fsspec's, a URL's too),
    as every worker can open them."""
    import fsspec
    from fsspec.implementations.local import LocalFileSystem

    fs, _, paths = fsspec.core.get_fs_token_paths(patterns, mode="rb")
    return paths if isinstance(fs, LocalFileSystem) else [fs.unstrip_protocol(p) for p in paths]


def histogram(frame, column):
    """The lazy count of the column's cells by their figures: a Series whose index holds the
    figures, -1 for the cells that are not numbers."""
    return frame[column].map_partitions(figures_of, meta=(column, "int32")).value_counts()


def round_files(frame, column, figures, rounding, outputs):
    """The lazy writing of each file again, one partition a file, to `outputs`, and the count
    of the column's cells by their figures, as histogram's. Each file is read once, in the
    task that writes it (computed beside the histogram's, it would be read again)."""
    import dask

    files = [dask.delayed(round_file)(part, column, figures, rounding, output)
             for part, output in zip(frame.to_delayed(), outputs)]
    return dask.delayed(added)(files)


def table(counts):
    """The histogram as it is printed: a header line, then a line for each number of figures
    and one for the cells that are not numbers, tab-separated."""
    figures = {int(key): int(value) for key, value in counts.items()}
    lines = ["figures\tcells"]
    lines += [f"{key}\t{figures[key]}" for key in sorted(figures) if key >= 0]
    lines.append(f"{NOT_A_NUMBER}\t{figures.get(-1, 0)}")
    return "\n".join(lines) + "\n"


def plot(counts, column, path):
    """The histogram as a bar chart in a PNG file: a bar for each number of figures, and one
    apart for the cells that are not numbers."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    figures = {int(key): int(value) for key, value in counts.items()}
    numbers = sorted(key for key in figures if key >= 0)
    # Each number of figures at its place on the axis, gaps shown; the cells that are not
    # numbers a bar apart, after them.
    apart = (numbers[-1] if numbers else 0) + 2
    figure, axes = pyplot.subplots(figsize=(max(6.4, 0.35 * apart + 2), 4.8))
    cells = [figures[key] for key in numbers] + [figures.get(-1, 0)]
    bars = axes.bar(numbers + [apart], cells, color=["tab:blue"] * len(numbers) + ["tab:gray"])
    axes.bar_label(bars, [f"{count:,}" for count in cells], fontsize="small", rotation=90,
                   padding=2)
    axes.set_xticks(numbers + [apart], [str(key) for key in numbers] + [NOT_A_NUMBER],
                    rotation=0 if len(numbers) < 15 else 90)
    axes.margins(y=0.15)
    axes.set_xlabel("significant figures")
    axes.set_ylabel("cells")
    axes.set_title(f"{column}: {sum(cells):,} cells by their significant figures")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    pyplot.close(figure)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="+", help="CSV files, as paths or globs")
    parser.add_argument("column", help="the name of the column, as in the files' header")
    parser.add_argument("--round", type=int, metavar="N", dest="figures",
                        help="write the files again with the column rounded to N figures")
    parser.add_argument("--half-even", action="store_const", dest="rounding",
                        const=decimal.ROUND_HALF_EVEN, default=decimal.ROUND_HALF_UP,
                        help="round a tie to the even digit (else away from zero)")
    parser.add_argument("--output", metavar="FOLDER",
                        help="where --round writes the files, under their own names")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler (tcp://host:8786); else this "
                             "machine's processes")
    parser.add_argument("--plot", metavar="FILE.png", help="draw the histogram into FILE.png")
    arguments = parser.parse_args(argv)
    if arguments.figures is not None and arguments.figures < 1:
        parser.error("--round takes 1 figure or more")
    if (arguments.figures is None) != (arguments.output is None):
        parser.error("--round and --output go together")

    import dask
    import dask.dataframe

    paths = expand(arguments.files)
    if not paths:
        parser.error(f"no files match {' '.join(arguments.files)}")
    outputs = []
    if arguments.output is not None:
        # Where every worker writes, whatever folder it works in.
        output = arguments.output
        if "://" not in output:
            output = os.path.abspath(output)
        outputs = [os.path.join(output, os.path.basename(path)) for path in paths]
        if len(set(outputs)) < len(outputs):
            parser.error("two files of the same name would be written to one: round them "
                         "into separate folders")
        if {os.path.realpath(path) for path in outputs} & {os.path.realpath(p) for p in paths}:
            parser.error("--output is the files' own folder: they would be written over")

    client = None
    if arguments.scheduler is not None:
        import distributed

        client = distributed.Client(arguments.scheduler)
    else:
        dask.config.set(scheduler="processes")
    try:
        # Written again, each file is one partition, written whole under its name; only
        # counted, only the column is read, and a large file may be split.
        if outputs:
            frame = dask.dataframe.read_csv(paths, blocksize=None, **AS_TYPED)
        else:
            frame = dask.dataframe.read_csv(paths, usecols=lambda name: name == arguments.column,
                                            **AS_TYPED)
        if arguments.column not in frame.columns:
            import pandas

            columns = ", ".join(pandas.read_csv(paths[0], nrows=0, **AS_TYPED).columns)
            parser.error(f"{paths[0]} has no column {arguments.column!r}; its columns: {columns}")
        if outputs:
            work = round_files(frame, arguments.column, arguments.figures, arguments.rounding,
                               outputs)
        else:
            work = histogram(frame, arguments.column)
        counts = work.compute()
    finally:
        if client is not None:
            client.close()
    sys.stdout.write(table(counts))
    if arguments.plot is not None:
        plot(counts, arguments.column, arguments.plot)


if __name__ == "__main__":
    main()
