"""The velmora module as installed from its wheel, against the console program and the plain
count: every answer must be the program's, byte for byte."""
import array
import decimal
import glob
import importlib.metadata
import json
import os
import pickle
import random
import re
import subprocess
import sys
import textwrap

import pytest

import velmora

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
with open(os.path.join(SOURCE, "bindings", "tests", "counting_table.json"),
          encoding="utf-8") as _file:
    TABLE = json.load(_file)
SEPARATORS = [b" ", b"\t", b"\n", b"\v", b"\f", b"\r"]
sys.path.insert(0, os.path.join(SOURCE, "tests"))
import release  # noqa: E402  (the release's version, read from the sources)


def the_wheel():
    found = glob.glob(os.path.join(os.environ["VELMORA_PACKAGES"], "velmora-*.whl"))
    assert len(found) == 1, found
    return found[0]


def test_installed_from_the_wheel_with_its_version():
    venv = os.environ["VELMORA_VENV"]
    assert os.path.realpath(velmora.__file__).startswith(os.path.realpath(venv) + os.sep)
    wheel = os.path.basename(the_wheel())
    assert re.fullmatch(rf"velmora-{re.escape(velmora.__version__)}-cp311-abi3-"
                        r"manylinux_2_[0-9]+_(x86_64|aarch64|i686)\.whl", wheel)
    assert importlib.metadata.version("velmora") == velmora.__version__
    number, _, word = release.PACKAGE_VERSION.partition("~")
    assert velmora.__version__ == number + {"": "", "alpha": "a0", "beta": "b0", "rc": "rc0"}[word]
    assert velmora.engine_version == release.DISPLAY_VERSION


def test_the_wheel_is_tagged_for_the_newest_glibc_it_needs():
    # PEP 600: manylinux_2_X runs on every Linux whose glibc is 2.X or later, so X is the
    # newest GLIBC_2.X that the module's symbols ask for, and it needs nothing beyond glibc
    # (the C++ runtime is linked in).
    module = glob.glob(os.path.join(os.path.dirname(velmora.__file__), "_velmora*.so"))[0]
    symbols = subprocess.run(["readelf", "--dyn-syms", "--wide", module], capture_output=True,
                             text=True, check=True).stdout
    minors = [int(minor) for minor in re.findall(r"@GLIBC_2\.([0-9]+)", symbols)]
    assert minors
    tag = re.search(r"manylinux_2_([0-9]+)_", os.path.basename(the_wheel()))
    assert int(tag.group(1)) == max(minors)
    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", module], capture_output=True,
                             text=True, check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", dynamic)
    assert needed and all(re.fullmatch(r"(libc|libm|libpthread|libdl)\.so\.[0-9]+|ld-linux.*", name)
                          for name in needed), needed


@pytest.mark.parametrize("rule", TABLE)
def test_counting_table(rule, program_counts, plain_explain):
    tokens = [token.encode() for token in TABLE[rule]]
    expected = program_counts(b"\n".join(tokens) + b"\n")
    assert [velmora.count(token) for token in TABLE[rule]] == expected
    assert [velmora.count(token) for token in tokens] == expected
    assert list(velmora.count_all(" ".join(TABLE[rule]))) == expected
    assert list(velmora.count_all(b"\t".join(tokens))) == expected
    # Why each byte counts, as the plain rules say; a str's characters as their first byte.
    plain = plain_explain(tokens)
    assert [(velmora.count(token), list(velmora.explain(token))) for token in tokens] == plain
    for token, (count, reasons) in zip(TABLE[rule], plain):
        explained = velmora.explain(token)
        assert len(explained) == len(token)
        first_bytes = [reasons[len(token[:at].encode())] for at in range(len(token))]
        assert explained == first_bytes, token
        assert all(isinstance(reason, velmora.Reason) for reason in explained)
        assert sum(len(character.encode()) for character, reason in zip(token, explained)
                   if reason.counts) == count, token


def random_text(rng, alphabet, tokens):
    """A text of `tokens` tokens from `alphabet` between runs of separators, with the
    place of each token in its bytes."""
    pieces, places, size = [], [], 0
    for index in range(tokens):
        if index > 0 or rng.random() < 0.3:
            run = b"".join(rng.choice(SEPARATORS) for _ in range(rng.choice([1, 1, 2, 70])))
            pieces.append(run)
            size += len(run)
        length = rng.choice([1, 2, 3, 5, 8, 13, 64, 65, 200, 3000])
        repeated = rng.choice(alphabet) if rng.random() < 0.2 else None
        token = b"".join(repeated or rng.choice(alphabet) for _ in range(length))
        pieces.append(token)
        places.append((size, size + len(token)))
        size += len(token)
    return b"".join(pieces), places


# What tokens are made of: zeros and points most, as the rules turn on them, other figures,
# and characters of two, three and four bytes, one of them a space to people but not to
# the program.
FIGURES = [c.encode() for c in "0000..159-e+é€😀\u00a0\u2003"]


@pytest.mark.parametrize("seed", range(6))
def test_random_texts(seed, program_counts):
    rng = random.Random(seed)
    text, places = random_text(rng, FIGURES, rng.randrange(1, 400))
    expected = program_counts(text)
    counts = velmora.count_all(text)
    assert counts.format == "i" and counts.tolist() == expected
    assert list(velmora.count_all(text.decode())) == expected
    assert list(velmora.count_all(bytearray(text))) == expected
    assert list(velmora.count_all(memoryview(text)[0:])) == expected
    # Places in bytes for bytes, in characters for a str.
    found = velmora.places(text)
    assert list(zip(found.starts, found.ends)) == places
    assert list(found.counts) == expected
    string = text.decode()
    in_characters = velmora.places(string)
    assert [string[start:end].encode() for start, end in zip(*in_characters[:2])] == \
        [text[start:end] for start, end in places]
    assert list(in_characters.counts) == expected


@pytest.mark.parametrize("seed", range(3))
def test_random_bytes(seed, program_counts, plain_explain):
    # Any byte but NUL and the separators, UTF-8 or not: bytes are counted as bytes.
    rng = random.Random(100 + seed)
    alphabet = [bytes([b]) for b in range(1, 256) if bytes([b]) not in SEPARATORS]
    text, places = random_text(rng, alphabet + FIGURES * 10, 300)
    assert list(velmora.count_all(text)) == program_counts(text)
    tokens = [text[start:end] for start, end in places]
    assert [(velmora.count(token), list(velmora.explain(token))) for token in tokens] == \
        plain_explain(tokens)


def test_every_kind_of_whitespace_and_its_look_alikes(program_counts):
    # The six separate tokens, alone and in runs, at the start and the end; other control
    # characters and Unicode's spaces are figures.
    for separator in SEPARATORS:
        text = separator + b"1.0" + separator * 3 + b"00.20" + separator
        assert list(velmora.count_all(text)) == program_counts(text) == [2, 2]
    look_alikes = "1\x1c0 1\x1f0 1\x7f0 1\x850 1\u00a00 1\u20280 1\u30000 1\ufeff0 1\x080"
    assert list(velmora.count_all(look_alikes)) == program_counts(look_alikes.encode())
    assert len(velmora.count_all(look_alikes)) == 9


def test_a_nul_byte_ends_the_text(program_counts, plain_explain):
    for text in [b"12\x0034 5", b"\x00 1", b"1 2.0\x00", b"0.50 \x00\x00 7", b"1\n\x00"]:
        assert list(velmora.count_all(text)) == program_counts(text), text
        assert list(velmora.count_all(text.decode())) == program_counts(text), text
        assert list(velmora.places(text).counts) == program_counts(text), text
    # A token given alone is counted whole, NUL and whitespace being figures there.
    tokens = [b"1\x000", b"\x00", b"0 0.0\t5", b" 00", b"1\r\n", b"0.\x000"]
    assert [velmora.count(token) for token in tokens] == \
        [count for count, _ in plain_explain(tokens)]
    assert velmora.count("1\x00 0") == velmora.count(b"1\x00 0") == plain_explain([b"1\x00 0"])[0][0]


def test_exit_is_a_token_like_any_other(plain_explain):
    # Stopping at it is the program's rule, not the counter's.
    assert list(velmora.count_all("1 exit 2")) == [1, plain_explain([b"exit"])[0][0], 1]


def test_empty_texts_and_tokens():
    for empty in ["", b"", bytearray(), " \n\t", "\x00 1"]:
        assert velmora.count_all(empty) == array.array("i")
        assert velmora.places(empty) == (array.array("q"),) * 2 + (array.array("i"),)
    assert velmora.count("") == velmora.count(b"") == 0
    assert velmora.explain("") == []


def test_only_text_is_counted():
    # A str, or a buffer of single bytes; a number, or a buffer of anything wider, is not
    # the text of a number, and the error says to pass it as text.
    for text in [b"1.50", bytearray(b"1.50"), memoryview(b"01.50"), array.array("b", b"1.50"),
                 array.array("B", b"1.50"), memoryview(b"1.50").cast("c")]:
        assert velmora.count(text) == 3, text
    for function in [velmora.count, velmora.count_all, velmora.places, velmora.explain]:
        for value in [5, 1.5, None, ["1"], {"1": 2}, array.array("i", [1, 2]),
                      memoryview(b"1234").cast("i")]:
            kind = type(value).__qualname__
            if type(value).__module__ != "builtins":
                kind = f"{type(value).__module__}.{kind}"
            with pytest.raises(TypeError, match=rf"^{function.__name__}\(\) takes text, not "
                                                rf"'{kind}': pass the number as text"):
                function(value)
    with pytest.raises(UnicodeEncodeError):
        velmora.count("1\ud8000")  # a lone surrogate has no UTF-8
    with pytest.raises(TypeError):
        velmora.count_all("1", "2")


def test_numpy_numbers_are_refused():
    numpy = pytest.importorskip("numpy", reason="numpy is not installed (python3-numpy)")
    for value, name in [(numpy.float64(2.5), "numpy.float64"), (numpy.int64(100), "numpy.int64"),
                        (numpy.array(["2.50"]), "numpy.ndarray"), (numpy.array([2.5]), "numpy.ndarray")]:
        with pytest.raises(TypeError, match=rf"^count\(\) takes text, not '{name}'"):
            velmora.count(value)
    # numpy's own text is text.
    assert velmora.count(numpy.str_("2.50")) == velmora.count(numpy.bytes_(b"2.50")) == 3
    assert velmora.count(numpy.frombuffer(b"2.50", dtype=numpy.uint8)) == 3


def test_answers_in_bulk_are_one_buffer():
    text = "1 2.0 0.003 " * 1000
    counts = velmora.count_all(text)
    starts, ends, _ = velmora.places(text)
    for answers, format, itemsize in [(counts, "i", 4), (starts, "q", 8), (ends, "q", 8)]:
        assert isinstance(answers, memoryview)
        assert (answers.format, answers.itemsize, answers.nbytes, len(answers)) == \
            (format, itemsize, 3000 * itemsize, 3000)
    assert counts.tolist()[:3] == [1, 2, 1] and counts[-1] == 1 and list(counts[1:3]) == [2, 1]
    assert counts == array.array("i", [1, 2, 1] * 1000)
    # Each call has its own; a small answer and a large one alike (room mapped for it).
    for size in [3, 300_000]:
        first, second = velmora.count_all("7 " * size), velmora.count_all("0.5 " * size)
        assert set(first.tolist()) == {1} and set(second.tolist()) == {1} and len(first) == size
    numpy = pytest.importorskip("numpy", reason="numpy is not installed (python3-numpy)")
    as_numpy = numpy.asarray(counts)
    assert as_numpy.dtype == numpy.int32 and numpy.shares_memory(as_numpy, counts)
    assert numpy.asarray(starts).dtype == numpy.int64
    assert list(numpy.asarray(ends)[:3]) == [1, 5, 11]


def test_places_read_as_a_tuple_of_three():
    found = velmora.places("1 22 333")
    starts, ends, counts = found
    assert (found.starts, found.ends, found.counts) == (starts, ends, counts) == found[:3]
    assert (starts.tolist(), ends.tolist(), counts.tolist()) == ([0, 2, 5], [1, 4, 8], [1, 2, 3])
    assert repr(found) == "Places(starts=[0, 2, 5], ends=[1, 4, 8], counts=[1, 2, 3])"
    assert found == velmora.places(b"1 22 333")


# Cells as data users have them, each one token counted whole, as count() counts it:
# separators, a NUL and nothing at all are part of a cell.
CELLS = ["100", "2.50", "0.0050", "", " 5", "1 2", "é0", "1\x000", "exit", "-007", "😀0.0",
         "1.20E-3\t"]


def test_count_each_counts_each_cell_as_count_does(plain_explain):
    expected = [count for count, _ in plain_explain([cell.encode() for cell in CELLS])]
    assert [velmora.count(cell) for cell in CELLS] == expected
    for cells in [CELLS, tuple(CELLS), [cell.encode() for cell in CELLS], iter(CELLS),
                  [bytearray(cell.encode()) for cell in CELLS], [memoryview(cell.encode())
                                                                   for cell in CELLS]]:
        counts = velmora.count_each(cells)
        assert isinstance(counts, memoryview) and counts.format == "i"
        assert counts.tolist() == expected, type(cells)
    assert velmora.count_each([]).tolist() == [] and velmora.count_each(iter([])).tolist() == []
    # More cells than the room it starts with, said beforehand or not.
    many = CELLS * 30000
    assert velmora.count_each(many).tolist() == expected * 30000
    assert velmora.count_each(cell for cell in many).tolist() == expected * 30000


def test_count_each_names_the_first_cell_that_is_not_text():
    for cells, at, shown, kind in [(["1", 2.5, 3], 1, "2.5", "float"),
                                   (("1", "2", None), 2, "None", "NoneType"),
                                   ([b"1", ["7"]], 1, r"\['7'\]", "list")]:
        with pytest.raises(TypeError, match=rf"^count_each\(\), at cell {at} \({shown}\), takes "
                                            rf"text, not '{kind}': pass the number as text"):
            velmora.count_each(cells)
    for text in ["1 2", b"1 2", bytearray(b"1 2")]:
        with pytest.raises(TypeError, match="not one text"):
            velmora.count_each(text)
    with pytest.raises(TypeError):
        velmora.count_each(5)
    with pytest.raises(UnicodeEncodeError):
        velmora.count_each(["1", "1\ud8000"])


def test_count_each_takes_numpy_arrays():
    numpy = pytest.importorskip("numpy", reason="numpy is not installed (python3-numpy)")
    expected = velmora.count_each(CELLS).tolist()
    for column in [numpy.array(CELLS), numpy.array(CELLS, dtype="U40"),
                   numpy.array([cell.encode() for cell in CELLS]), numpy.array(CELLS, dtype=object),
                   numpy.repeat(numpy.array(CELLS), 3)[::3],  # cells apart in memory
                   numpy.repeat(numpy.array([cell.encode() for cell in CELLS]), 2)[1::2],
                   numpy.repeat(numpy.array(CELLS, dtype=object), 2)[1::2]]:
        assert velmora.count_each(column).tolist() == expected, column.dtype
    # A cell as numpy reads it: without the NULs that pad it, those inside it kept.
    padded = numpy.array([b"1\x00", b"10\x00\x00", b"1\x005"], dtype="S4")
    assert velmora.count_each(padded).tolist() == [1, 1, 3]
    assert velmora.count_each(numpy.array(["1\x00", "\xe9\x005"], dtype="U4")).tolist() == [1, 4]
    # Many batches of objects, the one not text in the last.
    many = numpy.array(CELLS * 1000 + [3], dtype=object)
    assert velmora.count_each(many[:-1]).tolist() == expected * 1000
    with pytest.raises(TypeError, match=rf"at cell {len(CELLS) * 1000} \(3\), takes text, not 'int'"):
        velmora.count_each(many)
    with pytest.raises(TypeError, match=r"at cell 0 \(None\), takes text, not 'NoneType'"):
        velmora.count_each(numpy.empty(2, dtype=object))  # cells never set
    assert velmora.count_each(numpy.array(["2.5"] * 100_000)).tolist() == [2] * 100_000
    with pytest.raises(TypeError, match=r"at cell 1 \(2\.5\), takes text, not 'float'"):
        velmora.count_each(numpy.array(["1", 2.5], dtype=object))
    with pytest.raises(TypeError, match=r"at cell 0 \(.*\), takes text, not 'numpy.float64'"):
        velmora.count_each(numpy.array([2.5, 1.0]))
    with pytest.raises(UnicodeEncodeError):
        velmora.count_each(numpy.array(["1", "1\ud8000"]))


def test_count_each_takes_pandas_series():
    pandas = pytest.importorskip("pandas", reason="pandas is not installed (python3-pandas)")
    expected = velmora.count_each(CELLS).tolist()
    for series in [pandas.Series(CELLS), pandas.Series(CELLS, dtype="string"),
                   pandas.Series(CELLS, index=range(50, 50 + len(CELLS))),
                   pandas.DataFrame({"number": CELLS})["number"]]:
        assert velmora.count_each(series).tolist() == expected, series.dtype
    # A missing value is no text: the cell is named by its place, not its label.
    for series, shown in [(pandas.Series(["1.0", None, "2"], index=[7, 8, 9]), "None"),
                          (pandas.Series(["1.0", float("nan")]), "nan"),
                          (pandas.Series(["1.0", None], dtype="string"), "<NA>")]:
        with pytest.raises(TypeError, match=rf"^count_each\(\), at cell 1 \({shown}\), takes text"):
            velmora.count_each(series)


def test_texts_of_megabytes(program_counts):
    # Answers of megabytes have room of their own, given back past the last answer; the
    # places of a str pass through many of the stream's batches.
    rng = random.Random(26)
    tokens = [rng.choice(FIGURES) + rng.choice(FIGURES) * rng.randrange(3)
              for _ in range(10000)]
    block = b"".join(token + rng.choice(SEPARATORS) for token in tokens)
    repeats = 5_000_000 // len(block) + 1
    text = block * repeats
    expected = program_counts(text)
    assert len(expected) == len(tokens) * repeats
    assert velmora.count_all(text).tolist() == expected
    assert velmora.count_all(text.decode()).tolist() == expected
    places, block_places, at = [], [], 0
    for token in tokens:
        block_places.append((at, at + len(token)))
        at += len(token) + 1
    for repeat in range(repeats):
        places += [(start + repeat * len(block), end + repeat * len(block))
                   for start, end in block_places]
    found = velmora.places(text)
    assert found.counts.tolist() == expected and list(zip(found.starts, found.ends)) == places
    string = text.decode()
    in_characters = velmora.places(string)
    assert in_characters.counts.tolist() == expected
    assert [string[start:end] for start, end in zip(*in_characters[:2])] == \
        [text[start:end].decode() for start, end in places]


def test_help_reads_in_a_few_screens_and_shows_every_name():
    import inspect
    import pydoc

    text = pydoc.render_doc(velmora, renderer=pydoc.plaintext)
    assert len(text.splitlines()) <= 250, "help(velmora) is longer than a few screens"
    assert "Methods inherited from builtins" not in text
    # Every name a user calls, each with what it says; Reason's and Places' own.
    sections = dict(re.findall(r"(?m)^     \|  (\w+)\n     \|      (.+)$", text))
    for name in ["counts", "starts", "ends"]:
        assert name in sections, name
    for name in [name for name in velmora.__all__ if not name.startswith("__")]:
        assert re.search(rf"(?m)^    ({name}\(|class {name}\b|{name} = )", text), name
    for name in ["DIGIT", "LEADING_ZERO", "POINT", "significant figures", "ROUND_HALF_EVEN"]:
        assert name in text
    for function, signature in [(velmora.count, "(token, /)"), (velmora.count_all, "(text, /)"),
                                (velmora.count_each, "(cells, /)"), (velmora.places, "(text, /)"),
                                (velmora.explain, "(token, /)"),
                                (velmora.count_number, "(number, /)"),
                                (velmora.count_number_each, "(cells, /)"),
                                (velmora.round, "(number, figures, /, *, rounding='ROUND_HALF_UP')"),
                                (velmora.round_each,
                                 "(cells, figures, /, *, rounding='ROUND_HALF_UP')")]:
        assert str(inspect.signature(function)) == signature
    installed = os.path.dirname(velmora.__file__)
    for name in ["py.typed", "__init__.pyi", "_velmora.pyi"]:
        assert os.path.isfile(os.path.join(installed, name)), name


def test_counts_while_other_threads_run():
    # The count lets go of the interpreter while it works; each thread gets its own answers.
    from concurrent.futures import ThreadPoolExecutor

    texts = [(" %d.%s0 " % (n, "0" * n)) * 20000 for n in range(8)]
    with ThreadPoolExecutor(4) as pool:
        answers = list(pool.map(velmora.count_all, texts))
    for n, counts in enumerate(answers):
        assert set(counts.tolist()) == {velmora.count("%d.%s0" % (n, "0" * n))}


# --- numbers: their own figures, and rounding

with open(os.path.join(SOURCE, "bindings", "tests", "rounding_table.json"),
          encoding="utf-8") as _file:
    ROUNDING_TABLE = json.load(_file)
sys.path.insert(0, os.path.join(SOURCE, "tests", "c"))
import rounding_test  # noqa: E402  (the decimal module's rounding, as velmora.h says it)

LARGEST_EXPONENT = 10**18 - 1
HALF_EVEN = {False: decimal.ROUND_HALF_UP, True: decimal.ROUND_HALF_EVEN}


def rounded_or_error(function, *args, **options):
    """What a call gives: its answer, or the name of the error it raises."""
    try:
        return function(*args, **options)
    except (ValueError, TypeError) as error:
        return type(error).__name__


def expected_from_c(answer, as_str):
    """The C interface's result as the module gives it: a str for a str, bytes for bytes,
    the error a negative result stands for."""
    if isinstance(answer, int):
        return "ValueError"
    return answer.decode() if as_str else answer


@pytest.mark.parametrize("rule", ROUNDING_TABLE)
def test_rounding_table(rule, plain_numbers):
    rows = ROUNDING_TABLE[rule]
    for even in (False, True):
        asked = [(number.encode(), figures, even) for number, figures in rows]
        expected = plain_numbers(asked)
        for (number, figures), (own, rounded) in zip(rows, expected):
            rounding = HALF_EVEN[even]
            for text in (number, number.encode(), bytearray(number.encode())):
                assert rounded_or_error(velmora.round, text, figures, rounding=rounding) == \
                    expected_from_c(rounded, isinstance(text, str)), (number, figures, even)
            assert rounded_or_error(velmora.count_number, number) == \
                (own if own >= 0 else "ValueError"), number
        # The whole column at once: None where a cell is not a number.
        figures_asked = {figures for _, figures in rows}
        for figures in figures_asked:
            cells = [number for number, asked_figures in rows if asked_figures == figures]
            answers = {number: rounded for (number, f), (_, rounded) in zip(rows, expected)
                       if f == figures}
            column = rounded_or_error(velmora.round_each, cells, figures, rounding=HALF_EVEN[even])
            if figures < 1 or figures > LARGEST_EXPONENT or any(
                    answers[cell] == rounding_test.OUT_OF_RANGE for cell in cells):
                assert column == "ValueError"
                continue
            assert column == [None if answers[cell] == rounding_test.NOT_A_NUMBER
                              else answers[cell].decode() for cell in cells]
    own = [own for own, _ in plain_numbers([(number.encode(), 1, False) for number, _ in rows])]
    assert velmora.count_number_each([number for number, _ in rows]).tolist() == own


def test_random_numbers_against_the_decimal_module():
    # Random numbers as the C library's own test makes them, of any length now and then
    # and with exponents near the limits, against decimal's rounding of their digits
    # written as velmora.h says; and what every rounding holds: its figures are those
    # asked for, and it rounds to itself.
    generator = random.Random(44)
    numbers = [rounding_test.random_number(generator) for _ in range(6000)]
    for start in range(0, len(numbers), 500):
        batch = numbers[start:start + 500]
        figures = generator.choice([1, 2, 3, 4, 6, 10, 25, 40, 300])
        for even in (False, True):
            rounding = HALF_EVEN[even]
            expected = [rounding_test.expected_rounding(number, figures, even) for number in batch]
            strings = [number.decode() for number in batch]
            for number, string, answer in zip(batch, strings, expected):
                if answer == rounding_test.OUT_OF_RANGE:
                    with pytest.raises(ValueError, match="out of range"):
                        velmora.round(number, figures, rounding=rounding)
                    continue
                assert velmora.round(number, figures, rounding=rounding) == answer, number
                assert velmora.round(string, figures, rounding=rounding) == answer.decode()
                if velmora.count_number(number) > 0:
                    assert velmora.count_number(answer) == figures, answer
                    assert velmora.round(answer, figures, rounding=rounding) == answer
            in_range = [i for i, answer in enumerate(expected)
                        if answer != rounding_test.OUT_OF_RANGE]
            assert velmora.round_each([strings[i] for i in in_range], figures,
                                      rounding=rounding) == \
                [expected[i].decode() for i in in_range]
            assert velmora.round_each([batch[i] for i in in_range], figures,
                                      rounding=rounding) == [expected[i] for i in in_range]


def test_numbers_refuse_what_is_not_text_or_not_asked_for():
    for function, arguments in [(velmora.count_number, ()), (velmora.round, (2,))]:
        for value, kind in [(2.5, "float"), (100, "int"), (None, "NoneType"),
                            (decimal.Decimal("2.50"), "decimal.Decimal"), (["1"], "list")]:
            with pytest.raises(TypeError, match=rf"^{function.__name__}\(\) takes text, not "
                                                rf"'{kind}': pass the number as text"):
                function(value, *arguments)
    with pytest.raises(ValueError, match=r"^count_number\(\): '1,5' is not a number"):
        velmora.count_number("1,5")
    with pytest.raises(ValueError, match=r"^round\(\): 'x{60}'… is not a number"):
        velmora.round("x" * 1000, 2)
    for figures in [0, -3, LARGEST_EXPONENT + 1, 10**40, -10**40]:
        with pytest.raises(ValueError, match=rf"figures must be from 1 to {LARGEST_EXPONENT}"):
            velmora.round("1.5", figures)
        with pytest.raises(ValueError, match="figures must be from 1"):
            velmora.round_each([], figures)  # whatever the column
    with pytest.raises(ValueError, match=r"the exponent of '9.5e999999999999999999' is out of "
                                         r"range: past ±999999999999999999"):
        velmora.round("9.5e999999999999999999", 1)
    assert velmora.count_number("9.5e99999999999999999999") == 2  # its figures still count
    for figures, kind in [(2.0, "float"), ("2", "str"), (None, "NoneType")]:
        with pytest.raises(TypeError, match=rf"^round\(\): figures is an int, not '{kind}'"):
            velmora.round("1.5", figures)
    assert velmora.round("1.25", True) == "1"  # an int, as operator.index takes it
    for rounding in [decimal.ROUND_HALF_DOWN, decimal.ROUND_DOWN, "round_half_up", None, 1]:
        with pytest.raises(ValueError, match=r"^round\(\): rounding is decimal.ROUND_HALF_UP"):
            velmora.round("1.5", 1, rounding=rounding)
        with pytest.raises(ValueError, match=r"^round_each\(\): rounding is"):
            velmora.round_each(["1.5"], 1, rounding=rounding)
    with pytest.raises(TypeError, match="takes 2 positional arguments"):
        velmora.round("1.5")
    with pytest.raises(TypeError, match="takes 2 positional arguments"):
        velmora.round("1.5", 2, decimal.ROUND_HALF_UP)
    with pytest.raises(TypeError, match="no argument 'mode'"):
        velmora.round("1.5", 2, mode=decimal.ROUND_HALF_UP)


def test_round_gives_the_type_it_was_given():
    assert velmora.round("2.50", 2) == "2.5"
    for text in [b"2.50", bytearray(b"2.50"), memoryview(b"2.50"), array.array("b", b"2.50")]:
        assert velmora.round(text, 2) == b"2.5", text
    assert velmora.round("0.5", 300) == "0." + "5" + "0" * 299  # longer than a short room
    long_number = "4" + "9" * 100_000
    assert velmora.round(long_number, 1) == "5" + "0" * 100_000
    assert velmora.count_number(velmora.round(long_number, 99_999)) == 99_999


# Cells as data users have them: numbers of every form, text that is not one, and a
# number whose rounding is out of range only where it is asked to carry.
NUMBER_CELLS = ["2.5", "-1.20E-3", "n/a", "", "0.0995", "1204", "+007.50", "999", "0.000",
                "1,5", " 1", "9.5e999999999999999999"]


def column_answers(cells, figures):
    """Each cell's figures, and its rounding or None, one call at a time."""
    def one(function, cell, failed):
        try:
            return function(cell)
        except ValueError:
            return failed
    return ([one(velmora.count_number, cell, -1) for cell in cells],
            [one(lambda cell: velmora.round(cell, figures), cell, None) for cell in cells])


def test_columns_of_numbers_as_each_cell_alone():
    figures, rounded = column_answers(NUMBER_CELLS, 2)
    assert figures == [2, 3, -1, -1, 3, 4, 3, 3, 0, -1, -1, 2]
    assert rounded[:-1] == ["2.5", "-1.2E-3", None, None, "0.10", "1200", "+7.5", "1.0e3",
                            "0.000", None, None]
    byte_cells = [cell.encode() for cell in NUMBER_CELLS]
    for cells in [NUMBER_CELLS, tuple(NUMBER_CELLS), iter(NUMBER_CELLS), byte_cells,
                  (cell for cell in byte_cells)]:
        counted = velmora.count_number_each(cells)
        assert isinstance(counted, memoryview) and counted.format == "i"
        assert counted.tolist() == figures
    assert velmora.round_each(NUMBER_CELLS, 2) == rounded
    assert velmora.round_each(byte_cells, 2) == [None if text is None else text.encode()
                                                 for text in rounded]
    # Out of range only where rounding carries it past the largest exponent, named.
    with pytest.raises(ValueError, match=r"^round_each\(\), at cell 11: the exponent of "
                                         r"'9.5e999999999999999999' is out of range"):
        velmora.round_each(NUMBER_CELLS, 1)
    assert velmora.round_each(["2.5", b"2.5", bytearray(b"2.5")], 1,
                              rounding=decimal.ROUND_HALF_EVEN) == ["2", b"2", b"2"]
    assert velmora.round_each([], 3) == [] and velmora.count_number_each([]).tolist() == []
    many = NUMBER_CELLS[:-1] * 3000  # more than a batch of cells
    assert velmora.round_each(many, 2) == rounded[:-1] * 3000
    assert velmora.count_number_each(many).tolist() == figures[:-1] * 3000


def test_columns_of_numbers_refuse_cells_that_are_not_text():
    for function, arguments in [(velmora.count_number_each, ()), (velmora.round_each, (2,))]:
        name = function.__name__
        for cells, at, shown, kind in [(["1", 2.5], 1, "2.5", "float"), ([None], 0, "None",
                                                                         "NoneType")]:
            with pytest.raises(TypeError, match=rf"^{name}\(\), at cell {at} \({shown}\), takes "
                                                rf"text, not '{kind}'"):
                function(cells, *arguments)
        with pytest.raises(TypeError, match="not one text"):
            function("1.5 2.5", *arguments)


def test_columns_of_numbers_from_numpy_and_pandas():
    numpy = pytest.importorskip("numpy", reason="numpy is not installed (python3-numpy)")
    cells = NUMBER_CELLS[:-1] + ["٣", "😀1"]  # a digit that is not ASCII, and one of 4 bytes
    figures, rounded = column_answers(cells, 3)
    as_bytes = [None if text is None else text.encode() for text in rounded]
    for column, expected in [(numpy.array(cells), rounded), (numpy.array(cells, dtype=object), rounded),
                             (numpy.array([cell.encode() for cell in cells]), as_bytes),
                             (numpy.repeat(numpy.array(cells), 2)[1::2], rounded)]:
        assert velmora.round_each(column, 3) == expected, column.dtype
        assert velmora.count_number_each(column).tolist() == figures, column.dtype
    wide = numpy.array(["1.25"] * 40_000 + ["x" * 100])  # more cells than fill one batch's room
    assert velmora.round_each(wide, 2) == ["1.3"] * 40_000 + [None]
    assert numpy.asarray(velmora.count_number_each(wide)).dtype == numpy.int32
    pandas = pytest.importorskip("pandas", reason="pandas is not installed (python3-pandas)")
    for series in [pandas.Series(cells), pandas.Series(cells, dtype="string"),
                   pandas.DataFrame({"reading": cells}, index=range(7, 7 + len(cells)))["reading"]]:
        assert velmora.round_each(series, 3) == rounded, series.dtype
        assert velmora.count_number_each(series).tolist() == figures, series.dtype
    with pytest.raises(TypeError, match=r"^round_each\(\), at cell 1 \(nan\), takes text"):
        velmora.round_each(pandas.Series(["1.0", float("nan")]), 2)


TOKEN_MB = 100


@pytest.mark.long_token
def test_a_100_mb_token_in_constant_memory(tmp_path, program_counts):
    # Measured in a process of its own: the most memory it ever held, less the token's
    # own bytes, is what counting took.
    length = TOKEN_MB * 1_000_000
    script = textwrap.dedent(f"""
        import resource, velmora
        token = b"1" + b"0" * {length - 3} + b".5"
        string = token.decode()
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        answers = [velmora.count(token), velmora.count_all(token).tolist(),
                   velmora.places(token).ends.tolist(), velmora.count(string)]
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print(answers, (after - before) // 1024)
        """)
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            check=True)
    answers, grown_mib = result.stdout.rsplit(" ", 1)
    token_file = tmp_path / "token"
    token_file.write_bytes(b"1" + b"0" * (length - 3) + b".5")
    with open(token_file, "rb") as file:
        expected = program_counts(file.read())
    assert answers == str([expected[0], expected, [length], expected[0]])
    assert int(grown_mib) < 16, f"counting a {TOKEN_MB} MB token took {grown_mib} MiB more"
