"""open() in every mode, the file functions against the native program, and
files written whole or not at all, even when the writer is killed."""
import errno
import io
import os
import signal
import stat
import subprocess
import sys
import textwrap
import tracemalloc
from pathlib import Path

import pytest

import ciphora
from conftest import KEY_TEXT, random_bytes, run
from test_cipher import LETTER, LETTER_CIPHER, _utf16

TEXT = "Grüße aus Köln,\nzweite Zeile\r\nand a third line without an end"


@pytest.fixture
def letter(tmp_path: Path) -> Path:
    path = tmp_path / "letter.cph"
    path.write_bytes(ciphora.encipher(KEY_TEXT, TEXT.encode("utf-8")))
    return path


def _hidden_leftovers(folder: Path):
    return sorted(name for name in os.listdir(folder) if ".ciphora-" in name)


@pytest.mark.parametrize("mode", ["rb", "r"])
def test_reading_gives_the_plain_text(letter, key, mode):
    with ciphora.open(letter, mode, key=key) as file:
        assert isinstance(file, ciphora.CiphoraFile)
        assert file.readable() and not file.writable()
        assert file.read() == TEXT.encode("utf-8")
        assert file.read() == b""
    assert file.closed
    with pytest.raises(ValueError):
        file.read()


def test_reading_in_pieces_lines_and_places(letter, key):
    plain = TEXT.encode("utf-8")
    with ciphora.open(str(letter), key=KEY_TEXT) as file:
        assert file.read(3) == plain[:3]
        assert file.peek(1)[:1] == plain[3:4]
        assert file.read1(5) == plain[3:8]
        buffer = bytearray(4)
        assert file.readinto(buffer) == 4 and buffer == plain[8:12]
        assert file.tell() == 12
        assert file.readline() == plain[12:plain.index(b"\n") + 1]
        file.seek(0)
        assert list(file) == io.BytesIO(plain).readlines()
        file.seek(-5, io.SEEK_END)
        assert file.read() == plain[-5:]
        file.seek(2)
        file.seek(3, io.SEEK_CUR)
        assert file.read(2) == plain[5:7]
        with pytest.raises(io.UnsupportedOperation):
            file.write(b"x")
        with pytest.raises(io.UnsupportedOperation):
            file.fileno()


@pytest.mark.parametrize("newline, lines", [
    (None, ["Grüße aus Köln,\n", "zweite Zeile\n", "and a third line without an end"]),
    ("", ["Grüße aus Köln,\n", "zweite Zeile\r\n", "and a third line without an end"]),
])
def test_text_mode_decodes_and_iterates_over_lines(letter, key, newline, lines):
    with ciphora.open(letter, "rt", key=key, encoding="utf-8", newline=newline) as file:
        assert list(file) == lines


def test_reading_a_large_file_in_pieces_holds_little_of_it(tmp_path, key):
    plain = random_bytes(40 << 20, 7)
    path = tmp_path / "large.cph"
    path.write_bytes(ciphora.encipher(key, plain))
    tracemalloc.start()
    try:
        with ciphora.open(path, "rb", key=key) as file:
            at = 0
            while piece := file.read(1 << 20):
                assert piece == plain[at:at + len(piece)]
                at += len(piece)
        assert at == len(plain)
        assert tracemalloc.get_traced_memory()[1] < 24 << 20
    finally:
        tracemalloc.stop()


def test_reading_a_file_object_and_re_encoded_text(tmp_path, key):
    for stored in (LETTER_CIPHER, b"\xef\xbb\xbf" + LETTER_CIPHER, _utf16(LETTER_CIPHER, True)):
        with ciphora.open(io.BytesIO(stored), key=key) as file:
            assert file.read() == LETTER
    with ciphora.open(io.BytesIO(b"no code at all"), key=key) as file:
        with pytest.raises(ciphora.NoCipherTextError):
            file.read()


@pytest.mark.parametrize("mode", ["wb", "w", "xb", "x"])
def test_writing_gives_what_encipher_gives(tmp_path, key, mode):
    path = tmp_path / "out.cph"
    with ciphora.open(path, mode, key=key) as file:
        assert file.writable() and not file.readable()
        assert file.write(b"Dear ") == 5
        assert file.write(memoryview(b"Bob,\r\n")) == 6
        # Nothing is in place before close().
        assert not path.exists()
    assert path.read_bytes() == ciphora.encipher(key, b"Dear Bob,\r\n")
    assert _hidden_leftovers(tmp_path) == []


@pytest.mark.parametrize("mode", ["wt", "xt"])
def test_text_mode_writes_the_encoded_text(tmp_path, key, mode):
    path = tmp_path / "out.cph"
    with ciphora.open(path, mode, key=key, encoding="utf-8", newline="\r\n") as file:
        file.write(TEXT)
    expected = TEXT.replace("\n", "\r\n").encode("utf-8")
    assert ciphora.decipher(key, path.read_bytes()) == expected


def test_a_replaced_file_keeps_its_bits_and_a_new_one_gets_the_usual_ones(tmp_path, key):
    kept = tmp_path / "kept.cph"
    kept.write_bytes(b"old")
    kept.chmod(0o640)
    with ciphora.open(kept, "wb", key=key) as file:
        file.write(b"new")
    assert stat.S_IMODE(kept.stat().st_mode) == 0o640
    mask = os.umask(0o022)
    os.umask(mask)
    new = tmp_path / "new.cph"
    with ciphora.open(new, "wb", key=key) as file:
        file.write(b"new")
    assert stat.S_IMODE(new.stat().st_mode) == 0o666 & ~mask


def test_a_link_is_written_through_and_a_device_in_place(tmp_path, key):
    target = tmp_path / "target.cph"
    target.write_bytes(b"old")
    link = tmp_path / "link.cph"
    link.symlink_to(target.name)
    with ciphora.open(link, "wb", key=key) as file:
        file.write(b"through the link")
    assert link.is_symlink()
    assert ciphora.decipher(key, target.read_bytes()) == b"through the link"
    with ciphora.open(os.devnull, "wb", key=key) as file:
        file.write(b"nothing")
    assert stat.S_ISCHR(os.stat(os.devnull).st_mode)


def test_an_exception_or_a_discard_leaves_the_old_file(tmp_path, key):
    path = tmp_path / "letter.cph"
    path.write_bytes(b"the old file")
    with pytest.raises(RuntimeError):
        with ciphora.open(path, "wb", key=key) as file:
            file.write(b"half of it")
            raise RuntimeError("the writer fails")
    with pytest.raises(RuntimeError):
        with ciphora.open(path, "wt", key=key, encoding="utf-8") as text:
            text.write("half of it")
            raise RuntimeError("the writer fails")
    file = ciphora.open(path, "wb", key=key)
    file.write(b"half of it")
    file.discard()
    assert file.closed
    assert path.read_bytes() == b"the old file"
    assert _hidden_leftovers(tmp_path) == []


def test_writing_into_a_file_object_leaves_it_open(key):
    target = io.BytesIO()
    with ciphora.open(target, "wb", key=key) as file:
        file.write(LETTER)
    assert not target.closed
    assert target.getvalue() == ciphora.encipher(key, LETTER)


def test_opening_errors(tmp_path, key, letter):
    with pytest.raises(FileExistsError):
        ciphora.open(letter, "xb", key=key)
    with pytest.raises(ciphora.OutputError) as raised:
        ciphora.open(tmp_path / "no such folder" / "out.cph", "wb", key=key)
    assert isinstance(raised.value, OSError) and raised.value.code == 7
    assert raised.value.errno == errno.ENOENT
    assert raised.value.filename == str(tmp_path / "no such folder" / "out.cph")
    with pytest.raises(FileNotFoundError):
        ciphora.open(tmp_path / "missing.cph", "rb", key=key)
    for mode in ("a", "ab", "rw", "rbt", "wx"):
        with pytest.raises(ValueError):
            ciphora.open(letter, mode, key=key)
    for keyword in ("encoding", "errors", "newline"):
        with pytest.raises(ValueError):
            ciphora.open(letter, "rb", key=key, **{keyword: "utf-8" if keyword != "newline" else "\n"})
    with pytest.raises(ciphora.InvalidKeyError):
        ciphora.open(letter, "rb", key="123")


@pytest.mark.parametrize("plain", [LETTER, random_bytes(5_000_000, 8)], ids=["letter", "5 MB"])
def test_the_file_functions_write_what_the_program_writes(native, key_file, tmp_path, key, plain):
    (tmp_path / "plain").write_bytes(plain)
    assert run([str(native), "-e", "-k", str(key_file), "-o", "native.cph", "plain"], tmp_path).status == 0
    ciphora.encipher_file(key, tmp_path / "plain", tmp_path / "python.cph")
    assert (tmp_path / "python.cph").read_bytes() == (tmp_path / "native.cph").read_bytes()
    assert ciphora.decipher_file(KEY_TEXT, str(tmp_path / "native.cph"), os.fsencode(tmp_path / "back")) == 0
    assert (tmp_path / "back").read_bytes() == plain
    # In place, and from re-encoded cipher text.
    (tmp_path / "wide.cph").write_bytes(_utf16((tmp_path / "native.cph").read_bytes()[:620], False))
    assert ciphora.decipher_file(key, tmp_path / "wide.cph", tmp_path / "wide.cph") == 0
    assert (tmp_path / "wide.cph").read_bytes() == plain[:200]
    assert _hidden_leftovers(tmp_path) == []


def test_the_file_functions_say_what_failed(tmp_path, key):
    with pytest.raises(ciphora.InputError) as raised:
        ciphora.encipher_file(key, tmp_path / "missing", tmp_path / "out")
    assert raised.value.errno == errno.ENOENT and raised.value.filename == str(tmp_path / "missing")
    assert raised.value.code == 6 and isinstance(raised.value, OSError)
    (tmp_path / "plain").write_bytes(b"Dear Bob")
    with pytest.raises(ciphora.OutputError) as raised:
        ciphora.encipher_file(key, tmp_path / "plain", tmp_path / "no folder" / "out")
    assert raised.value.errno == errno.ENOENT
    (tmp_path / "old").write_bytes(b"old")
    with pytest.raises(ciphora.NoCipherTextError):
        ciphora.decipher_file(key, tmp_path / "plain", tmp_path / "old")
    assert (tmp_path / "old").read_bytes() == b"old"
    assert ciphora.decipher_file(key, _write(tmp_path / "high", b"999100\r\n"), tmp_path / "out") == 1


def _write(path: Path, data: bytes) -> Path:
    path.write_bytes(data)
    return path


# A writer that says when it has written much of its file, and then waits to be killed.
KILLED_WRITER = textwrap.dedent("""
    import sys, time, ciphora
    with ciphora.open(sys.argv[1], "wb", key=sys.argv[2]) as file:
        for _ in range(8):
            file.write(bytes(1 << 20))
        print("written", flush=True)
        time.sleep(60)
""")


def test_a_killed_writer_leaves_the_old_file(tmp_path, key):
    target = tmp_path / "letter.cph"
    target.write_bytes(b"the old file")
    writer = subprocess.Popen([sys.executable, "-c", KILLED_WRITER, str(target), KEY_TEXT], stdout=subprocess.PIPE)
    try:
        assert writer.stdout.readline() == b"written\n"
    finally:
        writer.send_signal(signal.SIGKILL)
        writer.wait()
        writer.stdout.close()
    assert writer.returncode == -signal.SIGKILL
    assert target.read_bytes() == b"the old file"
    # The next writer takes the place, and what a killed one left goes.
    with ciphora.open(target, "wb", key=key) as file:
        file.write(LETTER)
    assert ciphora.decipher(key, target.read_bytes()) == LETTER
    assert _hidden_leftovers(tmp_path) == []
