"""The velmora module as installed from its wheel, against the console program and the plain
count: every answer must be the program's, byte for byte."""
import array
import copy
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


def test_installed_from_the_wheel_with_its_version():
    venv = os.environ["VELMORA_VENV"]
    assert os.path.realpath(velmora.__file__).startswith(os.path.realpath(venv) + os.sep)
    wheel = os.path.basename(os.environ["VELMORA_WHEEL"])
    assert re.fullmatch(rf"velmora-{re.escape(velmora.__version__)}-cp311-abi3-linux_\w+\.whl",
                        wheel)
    assert importlib.metadata.version("velmora") == velmora.__version__
    number, _, word = release.PACKAGE_VERSION.partition("~")
    assert velmora.__version__ == number + {"": "", "alpha": "a0", "beta": "b0", "rc": "rc0"}[word]
    assert velmora.engine_version == release.DISPLAY_VERSION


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
    assert counts.typecode == "i" and list(counts) == expected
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


def test_other_types_are_refused_clearly():
    for function in [velmora.count, velmora.count_all, velmora.places, velmora.explain]:
        for value in [5, 1.5, None, ["1"], {"1": 2}]:
            with pytest.raises(TypeError, match=rf"takes a str or a bytes-like object, not "
                                                rf"'{type(value).__name__}'"):
                function(value)
    with pytest.raises(UnicodeEncodeError):
        velmora.count("1\ud8000")  # a lone surrogate has no UTF-8
    with pytest.raises(TypeError):
        velmora.count_all("1", "2")


def test_answers_in_bulk_are_one_buffer():
    text = "1 2.0 0.003 " * 1000
    counts = velmora.count_all(text)
    starts, ends, _ = velmora.places(text)
    for answers, typecode, itemsize in [(counts, "i", 4), (starts, "q", 8), (ends, "q", 8)]:
        view = memoryview(answers)
        assert (view.format, view.itemsize, view.nbytes) == (typecode, itemsize, 3000 * itemsize)
        assert (answers.typecode, answers.itemsize) == (typecode, itemsize)
    numpy = pytest.importorskip("numpy")
    as_numpy = numpy.asarray(counts)
    assert as_numpy.dtype == numpy.int32 and numpy.shares_memory(as_numpy, counts)
    assert numpy.asarray(starts).dtype == numpy.int64
    assert list(numpy.asarray(ends)[:3]) == [1, 5, 11]


def test_an_array_reads_as_its_numbers():
    counts = velmora.count_all("100 2.50 1.0")
    assert (len(counts), counts[0], counts[2], counts[-1], counts[-3]) == (3, 1, 2, 2, 1)
    assert list(counts) == counts.tolist() == [1, 3, 2] and sum(counts) == 6
    assert repr(counts) == "velmora.Array('i', [1, 3, 2])"
    for index in [3, -4]:
        with pytest.raises(IndexError):
            counts[index]
    # Slices are Arrays of their own, as array.array's are.
    for key in [slice(1, None), slice(None, None, -1), slice(None, None, 2), slice(-2, -1),
                slice(5, 9), slice(2, 0)]:
        part = counts[key]
        assert (type(part), part.typecode, part.tolist()) == (velmora.Array, "i", [1, 3, 2][key])
    assert velmora.places("1 22 333").starts[::2] == [0, 5]
    with pytest.raises(TypeError):
        counts["1"]
    # Pickled and copied as the array.array of the same numbers.
    for copied in [pickle.loads(pickle.dumps(counts)), copy.copy(counts)]:
        assert copied == array.array("i", [1, 3, 2]) and type(copied) is array.array
    # Equal to a list, tuple, array.array or Array of the same numbers, either way round.
    for same in [[1, 3, 2], (1, 3, 2), [1.0, 3, 2], array.array("i", [1, 3, 2]),
                 array.array("q", [1, 3, 2]), velmora.count_all(b"7 1.00 25")]:
        assert counts == same and same == counts and not counts != same, same
    for other in [[1, 3], [1, 3, 2, 0], [1, 3, 3], array.array("i", [2, 3, 2]),
                  velmora.count_all("1 2.0"), "132", b"\x01\x03\x02", None, 132]:
        assert counts != other and other != counts and not counts == other, other
    assert velmora.places("1").ends == velmora.count_all("1")  # 64-bit and 32-bit alike
    assert velmora.places("1 2").ends != velmora.count_all("1 2")
    with pytest.raises(TypeError):
        hash(counts)
    with pytest.raises(TypeError):
        velmora.Array()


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
    assert velmora.count_all(text) == expected
    assert velmora.count_all(text.decode()) == expected
    places, block_places, at = [], [], 0
    for token in tokens:
        block_places.append((at, at + len(token)))
        at += len(token) + 1
    for repeat in range(repeats):
        places += [(start + repeat * len(block), end + repeat * len(block))
                   for start, end in block_places]
    found = velmora.places(text)
    assert found.counts == expected and list(zip(found.starts, found.ends)) == places
    string = text.decode()
    in_characters = velmora.places(string)
    assert in_characters.counts == expected
    assert [string[start:end] for start, end in zip(*in_characters[:2])] == \
        [text[start:end].decode() for start, end in places]


def test_help_and_signatures_show_how_to_call_it():
    import inspect
    import pydoc

    text = pydoc.render_doc(velmora, renderer=pydoc.plaintext)
    for name in ["count", "count_all", "places", "explain", "Array", "Reason",
                 "significant figures"]:
        assert name in text
    assert str(inspect.signature(velmora.count)) == "(token, /)"
    assert str(inspect.signature(velmora.count_all)) == "(text, /)"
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
        assert set(counts) == {velmora.count("%d.%s0" % (n, "0" * n))}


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
        answers = [velmora.count(token), list(velmora.count_all(token)),
                   list(velmora.places(token).ends), velmora.count(string)]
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
