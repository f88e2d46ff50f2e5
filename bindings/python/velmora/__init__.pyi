import enum
import sys
from typing import NamedTuple

if sys.version_info >= (3, 12):
    from collections.abc import Buffer
else:
    from typing_extensions import Buffer

from ._velmora import Array as Array

__version__: str
engine_version: str

class Places(NamedTuple):
    starts: Array
    ends: Array
    counts: Array

class Reason(enum.IntEnum):
    DIGIT = 1
    OTHER = 2
    LEADING_ZERO = 3
    ZERO_AFTER_POINT = 4
    TRAILING_ZERO = 5
    POINT = 6
    @property
    def counts(self) -> bool: ...

def count(token: str | Buffer, /) -> int: ...
def count_all(text: str | Buffer, /) -> Array: ...
def places(text: str | Buffer, /) -> Places: ...
def explain(token: str | Buffer, /) -> list[Reason]: ...
