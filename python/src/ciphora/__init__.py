"""Ciphora for Python: the position-keyed substitution cipher of the ciphora
program, over its C library libciphora, in the manner of zlib and gzip.

    import ciphora
    key = ciphora.parse_key("117032209004188")      # or ciphora.new_key()
    cipher = ciphora.encipher(key, b"Dear Bob,\\r\\n")  # bytes, as the program writes them
    plain = ciphora.decipher(key, cipher)
    with ciphora.open("letter.txt.cph", "rt", key=key, encoding="utf-8") as f:
        text = f.read()

Keys may be given as a Key or as its fifteen digits. Every error is a
CiphoraError carrying the library's code and text; KeyError and
NoCipherTextError are ValueErrors too, InputError and OutputError OSErrors.
Any bytes-like object is taken, and large inputs run with the GIL released,
so that threads encipher at once. Ciphora keeps text out of casual view; it
is no protection against a determined attacker.
"""
from ._cipher import (CheckResult, Checker, Decipherer, Encipherer, Encoding, Key, check, decipher, decipher_file,
                      encipher, encipher_file, new_key, parse_key)
from ._ciphora import (ArgumentError, CiphoraError, InputError, KeyError, NoCipherTextError, OutOfMemoryError,
                       OutputError, StateError)
from ._ciphora import __version__
from ._files import CiphoraFile, open

__all__ = [
    "ArgumentError", "CheckResult", "Checker", "CiphoraError", "CiphoraFile", "Decipherer", "Encipherer", "Encoding",
    "InputError", "Key", "KeyError", "NoCipherTextError", "OutOfMemoryError", "OutputError", "StateError",
    "__version__", "check", "decipher", "decipher_file", "encipher", "encipher_file", "new_key", "open", "parse_key",
]
