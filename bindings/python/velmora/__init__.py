"""Velmora: how many significant figures a number has, counted on its bytes exactly as
typed, as the Velmora program counts them.

    >>> import velmora
    >>> velmora.count("0.0050")
    2
    >>> velmora.count_all("100 2.50 1.0")
    velmora.Array('i', [1, 3, 2])

A str is counted on its UTF-8 bytes ("é" counts 2, as the program counts it); bytes,
bytearray, memoryview and any other bytes-like object on its own bytes. Tokens are split
as the program splits its input: at space, tab, line feed, vertical tab, form feed and
carriage return, and a NUL byte ends the text. The counting is the engine's, in C++; this
package only hands it the bytes. Answers in bulk come in one buffer each, a velmora.Array,
which memoryview and numpy.asarray take without a copy.
"""
import enum
from typing import NamedTuple

from ._velmora import Array, __version__, count, count_all, engine_version
from . import _velmora

__all__ = ["count", "count_all", "places", "explain", "Array", "Places", "Reason",
           "engine_version", "__version__"]


class Places(NamedTuple):
    """Every token of a text: where it starts and ends (text[start:end] is the token) and
    its count, each as one Array."""

    starts: Array
    ends: Array
    counts: Array


class Reason(enum.IntEnum):
    """Why a character of a token counts or not (velmora_reason in velmora/velmora.h)."""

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


def places(text):
    """Every token of `text`, split as count_all splits it: its starts and ends, in
    characters of a str and in bytes otherwise, and its counts.

        >>> velmora.places("2.50  0.0050")
        Places(starts=velmora.Array('q', [0, 6]), ends=velmora.Array('q', [4, 12]),
               counts=velmora.Array('i', [3, 2]))
    """
    return Places(*_velmora.places(text))


def explain(token):
    """Why each character of a str (each byte of a bytes-like object) counts or not; the
    significant ones are those whose reason `counts`.

        >>> [reason.name for reason in velmora.explain("0.50")]
        ['LEADING_ZERO', 'POINT', 'DIGIT', 'DIGIT']
    """
    return [Reason(code) for code in _velmora.explain(token)]
