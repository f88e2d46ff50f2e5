"""Velmora: how many significant figures a number has, counted on its bytes exactly as
typed, as the Velmora program counts them; and numbers read as numbers: their own figures,
and their rounding to N figures, exact on the digits as typed.

    >>> import velmora
    >>> velmora.count("0.0050")
    2
    >>> velmora.count_all("100 2.50 1.0").tolist()
    [1, 3, 2]
    >>> velmora.count_each(["100", "2.50", "1.0"]).tolist()
    [1, 3, 2]
    >>> [reason.name for reason in velmora.explain("0.50")]
    ['LEADING_ZERO', 'POINT', 'DIGIT', 'DIGIT']
    >>> velmora.count_number("-1.20E-3"), velmora.round("0.0995", 2), velmora.round(b"1204", 3)
    (3, '0.10', b'1.20e3')
    >>> import decimal
    >>> velmora.round_each(["2.25", "n/a", "999"], 2, rounding=decimal.ROUND_HALF_EVEN)
    ['2.2', None, '1.0e3']

Only text is counted: a str (on its UTF-8 bytes: "é" counts 2, as the program counts it),
or bytes, bytearray, memoryview or another buffer of single bytes (on its own bytes). A
float or an int has already lost the figures as typed, so it is refused with a TypeError:
pass the number as text. count_all and places split a text as the program splits its
input: at space, tab, line feed, vertical tab, form feed and carriage return; a NUL byte
ends the text, and "exit" is a token like any other. Answers in bulk come in one buffer
each, a memoryview of 32-bit (format 'i') or 64-bit ('q') ints, which numpy.asarray takes
without a copy.

A number is an optional sign, digits with an optional point, an optional exponent ("e" or
"E", an optional sign, digits); its figures are its mantissa's, without the sign, counted
by the rules above. round() rounds it exactly at the Nth figure from its first non-zero
digit, a tie away from zero (decimal.ROUND_HALF_UP) or to the even digit
(decimal.ROUND_HALF_EVEN), and writes it so that its own figures are N, in the notation it
was given. Text that is not a number is a ValueError. The counting and the rounding are the
engine's, in C++; this package only hands it the bytes.
"""
import enum

from ._velmora import (__version__, count, count_all, count_each, count_number,
                       count_number_each, engine_version, round, round_each)
from . import _velmora

__all__ = ["count", "count_all", "count_each", "places", "explain", "Places", "Reason",
           "count_number", "count_number_each", "round", "round_each", "engine_version",
           "__version__"]


def _own_names(cls):
    # help() shows what dir() names, and the dir() of a tuple or an IntEnum names every
    # method of tuple or int, and not an IntEnum's own properties: these classes name
    # what they define themselves, which is what their readers use.
    return sorted({"__doc__", "__module__", *vars(cls), *getattr(cls, "_member_names_", ())}
                  - {"__dict__", "__weakref__", "__slots__", "__new__", "__init__",
                     "__getnewargs__", "__format__", "_generate_next_value_", "_member_names_",
                     "_member_map_", "_member_type_", "_value2member_map_", "_unhashable_values_",
                     "_new_member_", "_use_args_", "_value_repr_", "__qualname__"})


class _Named(type):
    __dir__ = _own_names


class _ReasonType(enum.EnumType):
    __dir__ = _own_names


class Places(tuple, metaclass=_Named):
    """Every token of a text: where it starts and ends (text[start:end] is the token) and
    its count, each as one memoryview of ints. It unpacks as (starts, ends, counts)."""

    __slots__ = ()

    def __new__(cls, starts, ends, counts):
        return tuple.__new__(cls, (starts, ends, counts))

    def __getnewargs__(self):
        return tuple(self)

    def __repr__(self):
        return "Places(starts={}, ends={}, counts={})".format(*(part.tolist() for part in self))

    starts = property(lambda self: self[0], doc="Where each token starts (format 'q').")
    ends = property(lambda self: self[1], doc="Where each ends (format 'q').")
    counts = property(lambda self: self[2], doc="The count of each (format 'i').")


class Reason(enum.IntEnum, metaclass=_ReasonType):
    """Why a character of a token counts or not (velmora_reason in velmora/velmora.h); its
    `counts` says whether it is a significant figure."""

    DIGIT = 1
    """Counts: a digit, zeros between or after figures too."""
    OTHER = 2
    """Counts: any other character, as typed: a sign, a letter, an exponent, a second
    point."""
    LEADING_ZERO = 3
    """Does not count: a zero before the first figure."""
    ZERO_AFTER_POINT = 4
    """Does not count: a zero after the point and before the first figure, the part
    before the point empty or zero."""
    TRAILING_ZERO = 5
    """Does not count: a trailing zero of a whole number."""
    POINT = 6
    """Does not count: the first point."""

    @property
    def counts(self) -> bool:
        """Whether a character with this reason is a significant figure."""
        return self in (Reason.DIGIT, Reason.OTHER)


def places(text, /):
    """Every token of `text`, split as count_all splits it: its starts and ends, in
    characters of a str and in bytes otherwise, and its counts.

        >>> [part.tolist() for part in velmora.places("2.50  0.0050")]
        [[0, 6], [4, 12], [3, 2]]
    """
    return Places(*_velmora.places(text))


def explain(token, /):
    """Why each character of a str (each byte of a bytes-like object) counts or not, one
    Reason for each; the significant ones are those whose reason `counts`.

        >>> [reason.counts for reason in velmora.explain("0.50")]
        [False, False, True, True]
    """
    return [Reason(code) for code in _velmora.explain(token)]
