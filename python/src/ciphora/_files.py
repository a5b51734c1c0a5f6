"""ciphora.open(): cipher text files as file objects, as gzip.open() gives
compressed ones."""
from __future__ import annotations

import builtins
import errno
import io
import os
from typing import IO, Any, Literal, Optional, Union, get_args, overload

from . import _ciphora
from ._cipher import Buffer, Judgement, KeyLike, Path, _key_bytes, _path_bytes, _warn_of_a_wrong_key

# Cipher text is read in pieces of at least this many bytes, and at most
# _LARGEST_PIECE, so that memory stays flat whatever the file's size.
_SMALLEST_PIECE = 1 << 16
_LARGEST_PIECE = 16 << 20


def _piece_for(plain_wanted: int) -> int:
    # About 3.1 bytes of cipher text give a byte of plain text.
    return max(_SMALLEST_PIECE, min(_LARGEST_PIECE, plain_wanted * 3 + plain_wanted // 10 + 64))


BinaryMode = Literal["r", "rb", "w", "wb", "x", "xb"]
TextMode = Literal["rt", "wt", "xt"]
_BINARY_MODES = get_args(BinaryMode)
_TEXT_MODES = get_args(TextMode)


def _check_mode(mode: object) -> None:
    if not isinstance(mode, str):
        raise TypeError(f"mode must be a str, not {type(mode).__name__}")


class _DecipheringReader(io.RawIOBase):
    """The plain text of the cipher text in a binary file object, read in
    pieces; seeking backwards reads again from the start."""

    def __init__(self, source: IO[bytes], key: bytes) -> None:
        super().__init__()
        self._source = source
        self._key = key
        self._start()

    def _start(self) -> None:
        self._stream = _ciphora.Stream(self._key, _ciphora.DECIPHER)
        self._pending = memoryview(b"")
        self._ended = False
        self._position = 0

    def readable(self) -> bool:
        return True

    def _next_piece(self, wanted: int) -> None:
        cipher = self._source.read(_piece_for(wanted))
        if cipher:
            self._pending = memoryview(self._stream.feed(cipher))
        else:
            self._pending = memoryview(self._stream.finish())
            self._ended = True
            _warn_of_a_wrong_key(Judgement._of(self._stream.judgement()))

    def readinto(self, buffer: Any) -> int:
        with memoryview(buffer) as view, view.cast("B") as out:
            while not self._pending and not self._ended:
                self._next_piece(len(out))
            taken = min(len(out), len(self._pending))
            out[:taken] = self._pending[:taken]
            self._pending = self._pending[taken:]
            self._position += taken
            return taken

    def readall(self) -> bytes:
        pieces = [bytes(self._pending)]
        while not self._ended:
            self._next_piece(_LARGEST_PIECE)
            pieces.append(bytes(self._pending))
        self._pending = memoryview(b"")
        whole = b"".join(pieces)
        self._position += len(whole)
        return whole

    def seekable(self) -> bool:
        return self._source.seekable()

    def tell(self) -> int:
        return self._position

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        if whence == io.SEEK_CUR:
            offset += self._position
        elif whence == io.SEEK_END:
            while not self._ended:
                self._position += len(self._pending)
                self._next_piece(_LARGEST_PIECE)
            offset += self._position + len(self._pending)
        elif whence != io.SEEK_SET:
            raise ValueError(f"invalid whence ({whence!r}, should be 0, 1 or 2)")
        if offset < self._position:
            self._source.seek(0)
            self._start()
        skipped = bytearray(min(1 << 20, max(offset - self._position, 0)))
        while self._position < offset and self.readinto(memoryview(skipped)[:offset - self._position]):
            pass
        return self._position


class _ClaimedTarget:
    """The output of mode "x": the name is claimed at open by creating the
    file exclusively, as "x" does everywhere. The cipher text goes to a
    temporary file that takes the place of that empty file on commit, unless
    someone else's file stands there by then, which is kept."""

    def __init__(self, path: Path) -> None:
        self._path = path
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_CLOEXEC", 0), 0o666)
        try:
            self._claimed = os.fstat(descriptor)
        finally:
            os.close(descriptor)
        try:
            self._output = _ciphora.Output(_path_bytes(path), -1)
        except BaseException:
            self._release()
            raise

    def write(self, data: bytes) -> None:
        self._output.write(data)

    def commit(self) -> None:
        if self._taken_by_another():
            self._output.discard()
            raise FileExistsError(errno.EEXIST, "another file took its place while it was written", os.fsdecode(self._path))
        self._output.commit()

    def discard(self) -> None:
        self._output.discard()
        self._release()

    def _taken_by_another(self) -> bool:
        try:
            standing = os.lstat(self._path)
        except FileNotFoundError:
            return False
        ours = (standing.st_dev, standing.st_ino) == (self._claimed.st_dev, self._claimed.st_ino)
        return not ours or standing.st_size != 0

    def _release(self) -> None:
        if not self._taken_by_another():
            try:
                os.unlink(self._path)
            except FileNotFoundError:
                pass


class _FileObjectSink:
    """A file object that takes cipher text; it stays open."""

    def __init__(self, target: IO[bytes]) -> None:
        self._target = target

    def write(self, data: bytes) -> None:
        self._target.write(data)

    def commit(self) -> None:
        self._target.flush()

    def discard(self) -> None:
        pass


class CiphoraFile(io.BufferedIOBase):
    """A cipher text file read as its plain text ("rb"), or written from it
    ("wb", "xb"), like gzip.GzipFile. Reading streams the file in pieces;
    writing goes to a temporary file beside the target that close() renames
    over it, so that the target is whole or as it was. A with block that ends
    in an exception, and discard(), leave it as it was. file is a path or a
    binary file object, which stays open; a file object, a device or a FIFO
    is written in place, and keeps what it took."""

    def __init__(self, file: Union[Path, IO[bytes]], mode: str = "rb", *, key: KeyLike) -> None:
        # Set first: close() runs on an object whose opening failed, too.
        self._opened: Optional[IO[bytes]] = None
        self._reader: Optional[io.BufferedReader] = None
        self._sink: Any = None
        super().__init__()
        _check_mode(mode)
        if mode not in _BINARY_MODES:
            raise ValueError(f"invalid mode: {mode!r}")
        key_bytes = _key_bytes(key)
        self.mode = mode[0] + "b"
        named = isinstance(file, (str, bytes, os.PathLike))
        if not named and not hasattr(file, "read" if self.mode == "rb" else "write"):
            raise TypeError(f"file must be a path (str, bytes or os.PathLike) or a binary file object, "
                            f"not {type(file).__name__}")
        self.name: Any = os.fspath(file) if named else getattr(file, "name", "")
        self._source_object: Optional[IO[bytes]] = None if named else file  # type: ignore[assignment]
        if self.mode == "rb":
            if named:
                source = self._opened = builtins.open(file, "rb")
            else:
                source = file  # type: ignore[assignment]
            self._reader = io.BufferedReader(_DecipheringReader(source, key_bytes))
            return
        self._encipherer = _ciphora.Stream(key_bytes, _ciphora.ENCIPHER)
        self._written = 0
        if named:
            self._sink = _ClaimedTarget(file) if self.mode == "xb" else _ciphora.Output(_path_bytes(file), -1)
        else:
            self._sink = _FileObjectSink(file)  # type: ignore[arg-type]

    def _check_reading(self) -> io.BufferedReader:
        self._checkClosed()  # type: ignore[attr-defined]
        if self._reader is None:
            raise io.UnsupportedOperation("read() on a file opened for writing")
        return self._reader

    def readable(self) -> bool:
        self._checkClosed()  # type: ignore[attr-defined]
        return self._reader is not None

    def writable(self) -> bool:
        self._checkClosed()  # type: ignore[attr-defined]
        return self._reader is None

    def seekable(self) -> bool:
        return self.readable() and self._reader.seekable()  # type: ignore[union-attr]

    def read(self, size: Optional[int] = -1) -> bytes:
        return self._check_reading().read(size)

    def read1(self, size: int = -1) -> bytes:
        return self._check_reading().read1(size)

    def readinto(self, buffer: Any) -> int:
        return self._check_reading().readinto(buffer)

    def peek(self, size: int = 0) -> bytes:
        return self._check_reading().peek(size)

    def readline(self, size: Optional[int] = -1) -> bytes:
        return self._check_reading().readline(size)

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        self._checkClosed()  # type: ignore[attr-defined]
        if self._reader is None:
            raise io.UnsupportedOperation("seek() on a file opened for writing: it is written from start to end")
        return self._reader.seek(offset, whence)

    def tell(self) -> int:
        """The position in the plain text: read up to it, or written."""
        self._checkClosed()  # type: ignore[attr-defined]
        return self._reader.tell() if self._reader is not None else self._written

    def write(self, data: Buffer) -> int:
        self._checkClosed()  # type: ignore[attr-defined]
        if self._reader is not None:
            raise io.UnsupportedOperation("write() on a file opened for reading")
        with memoryview(data) as view:
            self._sink.write(self._encipherer.feed(view))
            self._written += view.nbytes
            return view.nbytes

    def discard(self) -> None:
        """Ends writing without a trace: the target stays as it was (what a
        device or FIFO took stays taken)."""
        if self.closed:
            return
        try:
            if self._sink is not None:
                self._sink.discard()
        finally:
            super().close()

    def close(self) -> None:
        """Completes the file: a target written whole takes its place."""
        if self.closed:
            return
        try:
            if self._reader is not None:
                self._reader.close()
            elif self._sink is not None:
                try:
                    self._sink.write(self._encipherer.finish())
                    self._sink.commit()
                except BaseException:
                    self._sink.discard()
                    raise
        finally:
            if self._opened is not None:
                self._opened.close()
            super().close()

    def __exit__(self, kind: Any, error: Any, trace: Any) -> None:
        if kind is not None and not self.closed and self._reader is None:
            self.discard()
        else:
            self.close()

    def fileno(self) -> int:
        """The descriptor of the cipher text file beneath, as gzip gives its
        compressed file's. A target written by name has none until close():
        its cipher text goes to a temporary file beside it."""
        self._checkClosed()  # type: ignore[attr-defined]
        beneath = self._opened if self._opened is not None else self._source_object
        if beneath is None:
            raise io.UnsupportedOperation("the cipher text goes to a temporary file until close()")
        return beneath.fileno()


class _TextFile(io.TextIOWrapper):
    """Text over a CiphoraFile; a with block that ends in an exception leaves
    a target written as it was."""

    def __exit__(self, kind: Any, error: Any, trace: Any) -> None:
        if kind is not None and not self.closed and self.buffer.writable():
            self.buffer.discard()
        else:
            self.close()

    def tell(self) -> int:
        # Written text has a position, as in gzip's text files, though the
        # file beneath cannot seek: the bytes written so far.
        if self.closed or not self.buffer.writable():
            return super().tell()
        self.flush()
        return self.buffer.tell()




@overload
def open(file: Union[Path, IO[bytes]], mode: BinaryMode = "rb", *, key: KeyLike, encoding: None = None,
         errors: None = None, newline: None = None) -> CiphoraFile:
    ...


@overload
def open(file: Union[Path, IO[bytes]], mode: TextMode, *, key: KeyLike, encoding: Optional[str] = None,
         errors: Optional[str] = None, newline: Optional[str] = None) -> io.TextIOWrapper:
    ...


@overload
def open(file: Union[Path, IO[bytes]], mode: str, *, key: KeyLike, encoding: Optional[str] = None,
         errors: Optional[str] = None, newline: Optional[str] = None) -> Union[CiphoraFile, io.TextIOWrapper]:
    ...


def open(file: Union[Path, IO[bytes]], mode: str = "rb", *, key: KeyLike, encoding: Optional[str] = None,
         errors: Optional[str] = None, newline: Optional[str] = None) -> Union[CiphoraFile, io.TextIOWrapper]:
    """Opens a cipher text file, as gzip.open() opens a compressed one: in
    binary mode ("rb", "wb", "xb"; "r", "w", "x" alike) a CiphoraFile, in text
    mode ("rt", "wt", "xt") a text file over one with the encoding, errors
    and newline given. Reading deciphers in pieces, so large files need
    little memory; writing goes to a temporary file that close() renames over
    the target ("x": a target that exists already is refused). file is a path
    or a binary file object."""
    _check_mode(mode)
    if mode not in _BINARY_MODES + _TEXT_MODES:
        raise ValueError(f"invalid mode: {mode!r}")
    if mode in _TEXT_MODES:
        binary = CiphoraFile(file, mode[0] + "b", key=key)
        if hasattr(io, "text_encoding"):
            encoding = io.text_encoding(encoding)
        return _TextFile(binary, encoding, errors, newline)
    if encoding is not None:
        raise ValueError("the encoding goes with text mode")
    if errors is not None:
        raise ValueError("errors goes with text mode")
    if newline is not None:
        raise ValueError("newline goes with text mode")
    return CiphoraFile(file, mode, key=key)
