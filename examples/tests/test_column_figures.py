"""examples/column_figures.py as a data user runs it, on a Dask cluster of real processes on
this machine (a scheduler and two workers, which import the installed wheel) and on Dask's
local processes: its histogram against the figures of every cell counted in one process,
and the files it rounds against round_each, every cell read with Python's csv module."""
import collections
import csv
import decimal
import os
import subprocess
import sys

import pytest

pytest.importorskip("dask.dataframe", reason="Dask is not installed (python3-dask, python3-pandas)")
distributed = pytest.importorskip("distributed",
                                  reason="Dask's cluster is not installed (python3-distributed)")

import velmora  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(os.path.dirname(HERE), "column_figures.py")
sys.path.insert(0, HERE)
import columns  # noqa: E402

# Enough rows for every kind of cell in every file, few enough for a test's time; the
# benchmark takes a million.
ROWS = 200_000
FILES = 4
COLUMN = "reading"
# Tornado's, under Debian's distributed: the client's event loop is started the old way.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


def cells_of(path):
    """The file's header and rows, as typed."""
    with open(path, newline="", encoding="utf-8") as file:
        rows = list(csv.reader(file))
    return rows[0], rows[1:]


def figures(cell):
    try:
        return velmora.count_number(cell)
    except ValueError:
        return None


def expected_table(paths):
    """The histogram the example must print, each cell's figures found one at a time."""
    counts = collections.Counter()
    for path in paths:
        header, rows = cells_of(path)
        at = header.index(COLUMN)
        counts.update(figures(row[at]) for row in rows)
    lines = ["figures\tcells"] + [f"{key}\t{counts[key]}" for key in
                                  sorted(key for key in counts if key is not None)]
    return "\n".join(lines + [f"not a number\t{counts[None]}"]) + "\n"


def run_example(*arguments, check=True, cwd=None):
    result = subprocess.run([sys.executable, EXAMPLE, *arguments], capture_output=True, text=True,
                            timeout=180, cwd=cwd)
    if check:
        assert result.returncode == 0, result.stderr
    return result


@pytest.fixture(scope="module")
def dataset(tmp_path_factory):
    folder = tmp_path_factory.mktemp("readings")
    return columns.write_dataset(str(folder), ROWS, FILES)


@pytest.fixture(scope="module")
def dataset_table(dataset):
    return expected_table(dataset)


@pytest.fixture(scope="module")
def scheduler(tmp_path_factory):
    folder = tmp_path_factory.mktemp("cluster")
    with columns.cluster(2, str(folder)) as address:
        yield address


def test_the_dataset_has_every_kind_of_cell(dataset, dataset_table):
    # What the example is tried on: numbers of many figures, none too, and text of every
    # kind, empty cells among it, in each file.
    for path in dataset:
        _, rows = cells_of(path)
        cells = {row[2] for row in rows}
        assert {"", "NA", "n/a", "1,200", " 5"} <= cells
        assert any(cell.startswith("-") and "e" in cell.lower() for cell in cells)
        assert any(cell.endswith("0") and "." in cell for cell in cells)
    lines = dict(line.split("\t") for line in dataset_table.splitlines()[1:])
    assert int(lines["0"]) > 0 and int(lines["not a number"]) > ROWS // 20
    assert max(int(key) for key in lines if key.isdigit()) > 30  # more than a float holds


def test_the_figures_on_a_cluster(dataset, dataset_table, scheduler):
    # A glob in the client's folder, which the workers do not work in.
    result = run_example("*.csv", COLUMN, "--scheduler", scheduler,
                         cwd=os.path.dirname(dataset[0]))
    assert result.stdout == dataset_table
    # The workers counted: each that took a task imported the wheel installed here.
    with distributed.Client(scheduler) as client:
        imported = client.run(lambda: getattr(sys.modules.get("velmora"), "__file__", None))
    assert set(imported.values()) - {None} == {velmora.__file__}


def test_the_files_rounded_on_a_cluster(dataset, dataset_table, scheduler, tmp_path):
    output = tmp_path / "rounded"
    picture = tmp_path / "figures.png"
    result = run_example(*dataset, COLUMN, "--scheduler", scheduler, "--round", "3",
                         "--output", "rounded", "--plot", "figures.png", cwd=tmp_path)
    assert result.stdout == dataset_table  # of the files as they were
    assert sorted(os.listdir(output)) == sorted(os.path.basename(path) for path in dataset)
    for path in dataset:
        header, rows = cells_of(path)
        written_header, written = cells_of(output / os.path.basename(path))
        assert written_header == header and len(written) == len(rows)
        at = header.index(COLUMN)
        cells = [row[at] for row in rows]
        answers = velmora.round_each(cells, 3)
        assert [row[at] for row in written] == [cell if answer is None else answer
                                                 for cell, answer in zip(cells, answers)]
        # Every other cell as it was typed, "NA" and empty ones too.
        assert [row[:at] + row[at + 1:] for row in written] == \
            [row[:at] + row[at + 1:] for row in rows]
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_on_local_processes_and_ties_to_even(dataset, tmp_path):
    # Without a scheduler, on this machine's processes; two files, ties to the even digit.
    files = dataset[:2]
    result = run_example(*files, COLUMN, "--round", "2", "--half-even", "--output",
                         str(tmp_path))
    assert result.stdout == expected_table(files)
    for path in files:
        header, rows = cells_of(path)
        at = header.index(COLUMN)
        cells = [row[at] for row in rows]
        answers = velmora.round_each(cells, 2, rounding=decimal.ROUND_HALF_EVEN)
        _, written = cells_of(tmp_path / os.path.basename(path))
        assert [row[at] for row in written] == [cell if answer is None else answer
                                                 for cell, answer in zip(cells, answers)]


@pytest.mark.parametrize("arguments, error", [
    (["{folder}/*.csv", "weight"], "has no column 'weight'; its columns: station, taken, "
                                   "reading, unit"),
    (["{folder}/none-*.csv", COLUMN], "no files match"),
    (["{folder}/*.csv", COLUMN, "--round", "0", "--output", "{folder}/out"], "1 figure or more"),
    (["{folder}/*.csv", COLUMN, "--round", "3"], "--round and --output go together"),
    (["{folder}/*.csv", COLUMN, "--round", "3", "--output", "{folder}"], "would be written over"),
])
def test_what_it_refuses(dataset, arguments, error):
    folder = os.path.dirname(dataset[0])
    result = run_example(*(argument.format(folder=folder) for argument in arguments), check=False)
    assert result.returncode == 2 and error in result.stderr, result.stderr
    assert result.stdout == ""
