"""A key bound to the cipher, for callers who keep one key for many texts."""
from __future__ import annotations

import io
from typing import IO, Optional, Union, overload

from ._cipher import Buffer, Decipherer, Encipherer, Key, KeyLike, Path, _key_bytes, decipher, encipher
from ._files import BinaryMode, CiphoraFile, TextMode, open as _open


class Cipher:
    """The cipher with its key, as cryptography's Fernet holds one:
    Cipher(key).encipher(data), .decipher(data), .encipherer(),
    .decipherer() and .open(file, mode) do what the functions of the same
    names do with that key. key is a Key or its fifteen digits; repr() hides
    it."""

    __slots__ = ("_key",)

    def __init__(self, key: KeyLike) -> None:
        self._key = Key(_key_bytes(key))

    @property
    def key(self) -> Key:
        return self._key

    def __repr__(self) -> str:
        return "ciphora.Cipher(ciphora.Key('***************'))"

    def encipher(self, data: Buffer) -> bytes:
        return encipher(self._key, data)

    def decipher(self, data: Buffer) -> bytes:
        return decipher(self._key, data)

    def encipherer(self) -> Encipherer:
        return Encipherer(self._key)

    def decipherer(self) -> Decipherer:
        return Decipherer(self._key)

    @overload
    def open(self, file: Union[Path, IO[bytes]], mode: BinaryMode = "rb") -> CiphoraFile:
        ...

    @overload
    def open(self, file: Union[Path, IO[bytes]], mode: TextMode, *, encoding: Optional[str] = None,
             errors: Optional[str] = None, newline: Optional[str] = None) -> io.TextIOWrapper:
        ...

    @overload
    def open(self, file: Union[Path, IO[bytes]], mode: str, *, encoding: Optional[str] = None,
             errors: Optional[str] = None, newline: Optional[str] = None) -> Union[CiphoraFile, io.TextIOWrapper]:
        ...

    def open(self, file: Union[Path, IO[bytes]], mode: str = "rb", *, encoding: Optional[str] = None,
             errors: Optional[str] = None, newline: Optional[str] = None) -> Union[CiphoraFile, io.TextIOWrapper]:
        return _open(file, mode, key=self._key, encoding=encoding, errors=errors, newline=newline)
