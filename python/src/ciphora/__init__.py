"""Ciphora for Python: the position-keyed substitution cipher of the ciphora
program, over its C library libciphora, in the manner of zlib and gzip.

    import ciphora
    key = ciphora.parse_key("117032209004188")      # or ciphora.new_key()
    cipher = ciphora.encipher(key, b"Dear Bob,\\r\\n")  # bytes, as the program writes them
    plain = ciphora.decipher(key, cipher)            # warns ciphora.WrongKeyWarning for a wrong key
    with ciphora.open("letter.txt.cph", "rt", key=key, encoding="utf-8") as f:
        text = f.read()

Keys may be given as a Key or as its fifteen digits. Every error is a
CiphoraError carrying the library's code and text; InvalidKeyError and
NoCipherTextError are ValueErrors too, InputError and OutputError OSErrors.
Any bytes-like object is taken, and large inputs run with the GIL released,
so that threads encipher at once. Ciphora keeps text out of casual view; it
is no protection against a determined attacker.

docs/bindings.md names each operation in C, JavaScript and Python.
"""
import warnings
from typing import TYPE_CHECKING, Any

from ._cipher import (CheckResult, Checker, Decipherer, Encipherer, Encoding, Judgement, Key, TextVerdict,
                      WrongKeyWarning, check, decipher, decipher_file, encipher, encipher_file, judge_text, kernel_path,
                      new_key, parse_key, read_key_file, write_key_file)
from ._ciphora import (ArgumentError, CiphoraError, InputError, InvalidKeyError, NoCipherTextError, OutOfMemoryError,
                       OutputError, StateError)
from ._ciphora import __version__
from . import _files
from ._files import CiphoraFile
from ._keyed import Cipher

# No name here is a built-in's: "from ciphora import *" leaves open() and
# KeyError as they were. ciphora.open() is called by its module's name, as
# gzip.open() usually is.
open = _files.open

__all__ = [
    "ArgumentError", "CheckResult", "Checker", "Cipher", "CiphoraError", "CiphoraFile", "Decipherer", "Encipherer",
    "Encoding", "InputError", "InvalidKeyError", "Judgement", "Key", "NoCipherTextError", "OutOfMemoryError",
    "OutputError", "StateError", "TextVerdict", "WrongKeyWarning", "__version__", "check", "decipher", "decipher_file",
    "encipher", "encipher_file", "judge_text", "kernel_path", "new_key", "parse_key", "read_key_file",
    "write_key_file",
]

if TYPE_CHECKING:
    KeyError = InvalidKeyError


def __getattr__(name: str) -> Any:
    # The older name of InvalidKeyError stays importable for the callers that
    # use it, but outside __all__, so that "import *" leaves the built-in
    # KeyError alone.
    if name == "KeyError":
        warnings.warn("ciphora.KeyError is now ciphora.InvalidKeyError", DeprecationWarning, stacklevel=2)
        return InvalidKeyError
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
