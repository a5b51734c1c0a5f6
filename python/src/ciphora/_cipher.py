"""Keys, the cipher in one call and in pieces, checks and files: thin
wrappers of the extension ciphora._ciphora, which calls libciphora."""
from __future__ import annotations

import array
import enum
import mmap
import os
import sys
import warnings
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, List, Optional, Tuple, Union

from . import _ciphora

#: A bytes-like object: bytes, bytearray, memoryview, array.array, mmap...
if TYPE_CHECKING and sys.version_info >= (3, 12):
    from collections.abc import Buffer
else:
    Buffer = Union[bytes, bytearray, memoryview, "array.array[Any]", mmap.mmap]
#: A path, as open() takes it.
Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Key:
    """A key: five values from 1 to 255, written as fifteen digits
    ("117032209004188"). Made by parse_key() or new_key(); str() gives the
    digits, repr() hides them."""

    __slots__ = ("_values",)

    def __init__(self, values: Union[bytes, str]) -> None:
        """Takes the five values as bytes, or the fifteen digits as str, read
        as parse_key() reads them."""
        values = _ciphora.parse_key(values) if isinstance(values, str) else bytes(values)
        if len(values) != 5 or 0 in values:
            raise ValueError("a key is five values from 1 to 255")
        self._values = values

    @property
    def values(self) -> Tuple[int, int, int, int, int]:
        """The five values."""
        return tuple(self._values)  # type: ignore[return-value]

    def __str__(self) -> str:
        return "".join(f"{value:03d}" for value in self._values)

    def __repr__(self) -> str:
        return "ciphora.Key('***************')"

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Key) and other._values == self._values

    def __hash__(self) -> int:
        return hash(self._values)


#: A key, or its fifteen digits.
KeyLike = Union[Key, str]


def parse_key(text: Union[str, bytes]) -> Key:
    """Reads a key as the ciphora program reads a key file: fifteen digits,
    five groups of three, each from 001 to 255; what editors put around them
    (blanks and tabs, a UTF-8 byte-order mark, any line ends, empty lines) is
    ignored. Raises ciphora.InvalidKeyError (a ValueError) for any other
    text."""
    return Key(_ciphora.parse_key(text))


def new_key() -> Key:
    """A new random key, drawn by libciphora from the system's random source
    as ciphora --new-key draws it: each of the five values uniform in 1 to
    255. Raises ciphora.InputError when the random source fails."""
    return Key(_ciphora.new_key())


def _key_bytes(key: KeyLike) -> bytes:
    if isinstance(key, Key):
        return key._values
    if isinstance(key, str):
        return _ciphora.parse_key(key)
    raise TypeError(f"a key is a ciphora.Key or its fifteen digits, not {type(key).__name__}")


def encipher(key: KeyLike, data: Buffer) -> bytes:
    """The cipher text of data, byte for byte as the ciphora program writes
    it for a file of that content: three digits a byte, twenty codes to a
    line, each line ended by CR LF. Releases the GIL for large data."""
    return _ciphora.encipher(_key_bytes(key), data)


def decipher(key: KeyLike, data: Buffer) -> bytes:
    """The plain text of cipher text, read as leniently as the ciphora
    program reads it (characters that are no digit are skipped; a mark of
    UTF-8 or UTF-16 is recognised). Raises ciphora.NoCipherTextError (a
    ValueError) for a text that is not empty but holds no code; warns with
    ciphora.WrongKeyWarning when what it deciphers to looks as a wrong key
    leaves a text. Releases the GIL for large data."""
    decipherer = Decipherer(key)
    plain = decipherer.feed(data)
    return plain + decipherer.finish()


class WrongKeyWarning(UserWarning):
    """Said when a whole text deciphers to what a wrong key leaves: no text,
    and no binary data with a structure of its own either. Its message is the
    ciphora program's warning. decipher(), Decipherer.finish() and files
    opened for reading give it at the end of the text; make it an exception
    with warnings.simplefilter("error", ciphora.WrongKeyWarning), or silence
    it for binary data known to be deciphered right."""


_PACKAGE_FOLDER = os.path.dirname(os.path.abspath(__file__)) + os.sep


def _warn_of_a_wrong_key(judgement: Judgement) -> None:
    """Warns when the judgement says a wrong key, naming the caller's line
    outside this package, wherever in the package it was found."""
    if judgement.looks_like_text or judgement.binary_data:
        return
    level = 1
    frame = sys._getframe(0)
    while frame.f_back is not None and os.path.abspath(frame.f_code.co_filename).startswith(_PACKAGE_FOLDER):
        frame = frame.f_back
        level += 1
    warnings.warn(WrongKeyWarning("; ".join(judgement.warnings)), stacklevel=level)


class _Stream:
    """A text in pieces through libciphora's stream."""

    def __init__(self, key: KeyLike, direction: int) -> None:
        self._stream = _ciphora.Stream(_key_bytes(key), direction)

    def feed(self, data: Buffer) -> bytes:
        """What the next piece gives. Releases the GIL for large pieces; one
        object serves one thread at a time (others wait)."""
        return self._stream.feed(data)

    def update(self, data: Buffer) -> bytes:
        """The older name of feed(), kept for the callers that use it."""
        return self.feed(data)

    def finish(self) -> bytes:
        """What the end of the text gives; after it, feed() and finish()
        raise ciphora.StateError."""
        return self._stream.finish()


class Encipherer(_Stream):
    """Enciphers a text given in pieces of any size: the outputs of feed()
    and finish(), joined, are encipher() of the whole text."""

    def __init__(self, key: KeyLike) -> None:
        super().__init__(key, _ciphora.ENCIPHER)


class Encoding(enum.IntEnum):
    """How cipher text was stored: as the cipher writes it, or re-encoded by
    an editor or a shell, with a byte-order mark."""

    BYTES = 0
    UTF8_WITH_MARK = 1
    UTF16LE = 2
    UTF16BE = 3

    @property
    def description(self) -> str:
        """"UTF-16LE with a byte-order mark" and the like, as ciphora -t says."""
        return _ciphora.encoding_name(self.value)


_JudgementTuple = Tuple[bool, int, bool, bool, bool, int, int, int, int]


@dataclass(frozen=True)
class Judgement:
    """All that the ciphora program weighs before it takes a decipherment, as
    ciphora -d -i, -t and the git filter decide by it. looks_like_text and
    first_group_off_by are as in TextVerdict; binary_data says that bytes
    which are no text keep a structure of their own, as the right key gives
    a binary file; sure that the text is long enough (192 bytes, or empty)
    for a wrong key to show; taken that ciphora -d -i would take the result
    in place of its cipher text. length is the bytes deciphered;
    reduced_codes, first_reduced and unfinished_digits are as in Decipherer.
    None stands for "none" in first_group_off_by and first_reduced. warnings
    gives the program's words on it."""

    looks_like_text: bool
    first_group_off_by: Optional[int]
    binary_data: bool
    sure: bool
    taken: bool
    length: int
    reduced_codes: int
    first_reduced: Optional[int]
    unfinished_digits: int

    @classmethod
    def _of(cls, found: _JudgementTuple) -> Judgement:
        looks_like_text, off_by, binary_data, sure, taken, length, reduced, first_reduced, unfinished = found
        return cls(looks_like_text, off_by or None, binary_data, sure, taken, length, reduced, first_reduced or None,
                   unfinished)

    def _tuple(self) -> _JudgementTuple:
        return (self.looks_like_text, self.first_group_off_by or 0, self.binary_data, self.sure, self.taken,
                self.length, self.reduced_codes, self.first_reduced or 0, self.unfinished_digits)

    @property
    def warnings(self) -> List[str]:
        """The warnings ciphora -d gives on this decipherment, one str for
        each line it writes after "ciphora: warning: " (and a file's name,
        with -i); an empty list when it gives none. A new list each time."""
        return _ciphora.judgement_warnings(self._tuple()).splitlines()


class Decipherer(_Stream):
    """Deciphers a text given in pieces of any size: the outputs of feed()
    and finish(), joined, are decipher() of the whole text, a mark split over
    pieces included. finish() raises ciphora.NoCipherTextError when the text
    is not empty but held no code. What deciphering noticed is in reduced,
    first_reduced, unfinished_digits and encoding (complete after finish)."""

    def __init__(self, key: KeyLike) -> None:
        super().__init__(key, _ciphora.DECIPHER)

    def finish(self) -> bytes:
        """What the end of the text gives, as for any stream; warns with
        ciphora.WrongKeyWarning when the whole text deciphered to what a wrong
        key leaves."""
        plain = super().finish()
        _warn_of_a_wrong_key(self.judgement)
        return plain

    @property
    def reduced(self) -> int:
        """The codes above 255, which deciphering reduces by 256."""
        return self._stream.notes()[0]

    @property
    def first_reduced(self) -> Optional[int]:
        """The index (from 1) among the codes of the first code above 255."""
        return self._stream.notes()[1] or None

    @property
    def unfinished_digits(self) -> int:
        """The digits (1 or 2) of a last code the text ended inside, 0 when
        it ended between codes; known after finish()."""
        return self._stream.notes()[2]

    @property
    def encoding(self) -> Encoding:
        """How the text was stored, as far as its first bytes tell."""
        return Encoding(self._stream.notes()[3])

    @property
    def looks_like_text(self) -> bool:
        """Whether what was deciphered so far (its first 64 KiB) looks like
        text; a wrong key deciphers to bytes that do not."""
        return bool(self._stream.verdict()[0])

    @property
    def first_group_off_by(self) -> Optional[int]:
        """When the text looks shifted, as a wrong first key group shifts it:
        how far the key's first group looks off; else None."""
        return self._stream.verdict()[1] or None

    @property
    def judgement(self) -> Judgement:
        """What the ciphora program would make of what was deciphered so far
        (its ending too once finished): whether it takes it, and its
        warnings."""
        return Judgement._of(self._stream.judgement())


@dataclass(frozen=True)
class CheckResult:
    """Whether a text is sound cipher text, as ciphora -t reports it: laid out
    as the cipher writes it (lines of twenty codes from 000 to 255, each line
    ended by CR LF, the last holding one to twenty). line and column (from 1,
    in bytes as the cipher wrote them) tell where it first departs, and
    deviation how; both are 0 and None for a sound text."""

    sound: bool
    line: int
    column: int
    codes: int
    reduced: int
    encoding: Encoding
    deviation: Optional[str]

    @classmethod
    def _of(cls, found: Tuple[int, int, int, int, int, int, str]) -> CheckResult:
        sound, encoding, line, column, codes, reduced, deviation = found
        return cls(bool(sound), line, column, codes, reduced, Encoding(encoding), deviation or None)

    def report(self, judgement: Optional[Judgement] = None) -> str:
        """The line ciphora -t reports on the text after its name ("sound
        cipher text, 40 code(s)"), with what the text deciphers to when the
        judgement of its decipherment is given, as with ciphora -t -k."""
        return _ciphora.check_report(
            (self.sound, int(self.encoding), self.line, self.column, self.codes, self.reduced, self.deviation or ""),
            None if judgement is None else judgement._tuple())

    def __str__(self) -> str:
        """The report of ciphora -t, without the file's name: report()."""
        return self.report()


def check(data: Buffer) -> CheckResult:
    """Checks cipher text as ciphora -t does."""
    return CheckResult._of(_ciphora.check(data))


class Checker:
    """Checks cipher text given in pieces of any size: finish() gives what
    check() gives for the whole text."""

    def __init__(self) -> None:
        self._checker = _ciphora.Checker()

    def feed(self, data: Buffer) -> None:
        """Takes the next piece."""
        self._checker.feed(data)

    def update(self, data: Buffer) -> None:
        """The older name of feed(), kept for the callers that use it."""
        self.feed(data)

    def finish(self) -> CheckResult:
        """The result for the whole text; after it, feed() and finish()
        raise ciphora.StateError."""
        return CheckResult._of(self._checker.finish())


@dataclass(frozen=True)
class TextVerdict:
    """What deciphered text looks like, as the ciphora program judges it
    before it keeps a result in place or asks "wrong key?": a wrong key
    deciphers to bytes that are no text, and a wrong first key group to text
    with every byte shifted by one amount. first_group_off_by is how far the
    key's first group looks off when the bytes look shifted, else None."""

    looks_like_text: bool
    first_group_off_by: Optional[int]


def judge_text(key: KeyLike, plain: Buffer) -> TextVerdict:
    """Judges plain, deciphered with key, as the ciphora program does; only
    its first 64 KiB count."""
    looks_like_text, off_by = _ciphora.judge_text(_key_bytes(key), plain)
    return TextVerdict(bool(looks_like_text), off_by or None)


def kernel_path() -> str:
    """The kernel path that enciphers and deciphers: "scalar", "avx2",
    "avx512" or "neon", the fastest this processor has unless the
    environment variable CIPHORA_KERNEL names another it has."""
    return _ciphora.kernel_path()


def _path_bytes(path: Path) -> bytes:
    return os.fsencode(os.fspath(path))


def encipher_file(key: KeyLike, source: Path, target: Path) -> None:
    """Enciphers the file source into target as the ciphora program does:
    large files through all cores in fixed memory; target written to a
    temporary file beside it and renamed over it once complete, so that it is
    whole or, on any failure, as it was; a device or FIFO written in place.
    target may be source. Raises ciphora.InputError or ciphora.OutputError
    (OSErrors with errno and filename)."""
    _ciphora.encipher_file(_key_bytes(key), _path_bytes(source), _path_bytes(target))


def decipher_file(key: KeyLike, source: Path, target: Path) -> int:
    """Deciphers the file source into target as encipher_file() enciphers;
    returns the number of codes above 255 that were reduced. Raises
    ciphora.NoCipherTextError too, leaving target as it was."""
    return _ciphora.decipher_file(_key_bytes(key), _path_bytes(source), _path_bytes(target))


def read_key_file(path: Path) -> Key:
    """Reads the key file at path as ciphora -k FILE reads it: the fifteen
    digits with what editors put around them (a UTF-8 byte-order mark,
    blanks, tabs, line ends, empty lines); like the program, it reads no
    more than the first 1025 bytes of a file.
    Raises ciphora.InputError (an OSError with errno and filename) when the
    file cannot be read, ciphora.InvalidKeyError when it holds no key."""
    return Key(_ciphora.read_key_file(_path_bytes(path)))


def write_key_file(path: Path, key: KeyLike) -> None:
    """Writes key, its fifteen digits and a line break, into a new file at
    path that its owner alone may read (0600), as ciphora --new-key writes
    it. An existing file is refused and left as it is: ciphora.OutputError
    (an OSError) with errno EEXIST; any other failure is an OutputError too,
    and leaves no file behind."""
    _ciphora.write_key_file(_path_bytes(path), _key_bytes(key))
