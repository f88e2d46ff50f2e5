import array
import sys

if sys.version_info >= (3, 12):
    from collections.abc import Buffer
else:
    from typing_extensions import Buffer

__version__: str
engine_version: str

def count(token: str | Buffer, /) -> int: ...
def count_all(text: str | Buffer, /) -> array.array[int]: ...
def places(text: str | Buffer, /) -> tuple[array.array[int], array.array[int], array.array[int]]: ...
def explain(token: str | Buffer, /) -> bytes: ...
