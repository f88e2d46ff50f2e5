import enum
import sys
from collections.abc import Iterable

if sys.version_info >= (3, 12):
    from collections.abc import Buffer
else:
    from typing_extensions import Buffer

__version__: str
engine_version: str

class Places(tuple[memoryview, memoryview, memoryview]):
    def __new__(cls, starts: memoryview, ends: memoryview,
                counts: memoryview) -> Places: ...
    @property
    def starts(self) -> memoryview: ...
    @property
    def ends(self) -> memoryview: ...
    @property
    def counts(self) -> memoryview: ...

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
def count_all(text: str | Buffer, /) -> memoryview: ...
def count_each(cells: Iterable[str | Buffer], /) -> memoryview: ...
def places(text: str | Buffer, /) -> Places: ...
def explain(token: str | Buffer, /) -> list[Reason]: ...
