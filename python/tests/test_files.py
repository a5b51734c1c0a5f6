"""open() in every mode, the file functions against the native program, and
files written whole or not at all, even when the writer is killed."""
import contextlib
import errno
import io
import os
import re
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
        # As gzip's: the descriptor of the cipher text file beneath.
        assert os.fstat(file.fileno()).st_ino == os.stat(letter).st_ino


def test_writing_tells_its_position_in_the_plain_text(tmp_path, key):
    with ciphora.open(tmp_path / "a.cph", "wb", key=key) as written:
        assert written.tell() == 0
        written.write(b"twelve bytes")
        written.write(memoryview(b"and five"))
        assert written.tell() == 20
        with pytest.raises(io.UnsupportedOperation):
            written.fileno()  # a temporary file until close()
    with open(tmp_path / "b.cph", "wb") as target, ciphora.open(target, "wb", key=key) as written:
        assert written.fileno() == target.fileno()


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
        # Nothing is in place before close(); "x" has claimed the name.
        assert path.read_bytes() == b"" if mode.startswith("x") else not path.exists()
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


@pytest.mark.parametrize("mode, refusal, said", [
    ("at", ValueError, "invalid mode: 'at'"),
    ("tr", ValueError, "invalid mode: 'tr'"),
    (b"rb", TypeError, "mode must be a str, not bytes"),
    (None, TypeError, "mode must be a str, not NoneType"),
])
def test_a_refused_mode_is_named_as_given(letter, key, mode, refusal, said):
    with pytest.raises(refusal, match=f"^{re.escape(said)}$"):
        ciphora.open(letter, mode, key=key)


@pytest.mark.parametrize("file, mode", [(None, "rb"), (3.5, "wb"), (0, "rb"), (object(), "xt")])
def test_what_is_neither_a_path_nor_a_file_object_is_refused_at_once(key, file, mode):
    with pytest.raises(TypeError, match="must be a path"):
        ciphora.open(file, mode, key=key)


@pytest.mark.parametrize("mode, key_given", [("ab", KEY_TEXT), ("wb", "bad")])
def test_a_file_whose_opening_failed_closes_quietly(tmp_path, mode, key_given):
    # As the collector closes it (where Python 3.13 says what close() raised).
    file = ciphora.CiphoraFile.__new__(ciphora.CiphoraFile)
    with pytest.raises(ValueError):
        file.__init__(tmp_path / "out.cph", mode, key=key_given)
    file.close()
    assert file.closed
    assert list(tmp_path.iterdir()) == []


def test_a_writer_tells_its_position_in_text_mode_and_cannot_seek(tmp_path, key):
    with ciphora.open(tmp_path / "t.cph", "wt", key=key, encoding="utf-8") as text:
        text.write("Grüße\n")
        assert text.tell() == len("Grüße\n".encode())
        with pytest.raises(io.UnsupportedOperation, match="written from start to end"):
            text.buffer.seek(0)
    with ciphora.open(tmp_path / "t.cph", "rt", key=key, encoding="utf-8") as text:
        assert text.read() == "Grüße\n"


def test_exclusive_creation_claims_the_name_at_once(tmp_path, key):
    path = tmp_path / "new.cph"
    with ciphora.open(path, "xb", key=key) as written:
        assert path.read_bytes() == b""  # the name is taken
        with pytest.raises(FileExistsError):
            ciphora.open(path, "xb", key=key)
        written.write(LETTER)
    assert ciphora.decipher(key, path.read_bytes()) == LETTER
    assert sorted(p.name for p in tmp_path.iterdir()) == ["new.cph"]


@pytest.mark.parametrize("ending", ["discard", "exception"])
def test_exclusive_creation_ended_without_a_file_frees_the_name(tmp_path, key, ending):
    path = tmp_path / "new.cph"
    with contextlib.suppress(RuntimeError), ciphora.open(path, "xt", key=key, encoding="utf-8") as written:
        written.write("half")
        if ending == "discard":
            written.buffer.discard()
        else:
            raise RuntimeError("stopped")
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("meanwhile", ["written into", "replaced"])
def test_exclusive_creation_keeps_a_file_that_took_the_name_meanwhile(tmp_path, key, meanwhile):
    path = tmp_path / "new.cph"
    written = ciphora.open(path, "xb", key=key)
    written.write(LETTER)
    if meanwhile == "written into":
        path.write_bytes(b"someone else's notes\n")
    else:
        (tmp_path / "theirs").write_bytes(b"someone else's notes\n")
        os.replace(tmp_path / "theirs", path)
    with pytest.raises(FileExistsError):
        written.close()
    assert written.closed
    assert path.read_bytes() == b"someone else's notes\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["new.cph"]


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


# ---- Key files ----------------------------------------------------------------


def _mode(path: Path) -> int:
    return stat.S_IMODE(path.lstat().st_mode)


@pytest.mark.parametrize("as_path", [str, os.fsencode, Path], ids=["str", "bytes", "PathLike"])
def test_a_written_key_file_is_what_the_program_reads(native, tmp_path, as_path):
    key = ciphora.new_key()
    path = tmp_path / "new.key"
    assert ciphora.write_key_file(as_path(path), key) is None
    if os.name == "posix":
        assert _mode(path) == 0o600
    assert path.read_bytes() == str(key).encode("ascii") + b"\n"
    assert ciphora.read_key_file(as_path(path)) == key
    # The program deciphers with it what the package enciphered with the key,
    # and finds nothing to say about who may read it.
    (tmp_path / "letter.cph").write_bytes(ciphora.encipher(key, LETTER))
    outcome = run([str(native), "-d", "-k", "new.key", "-o", "letter", "letter.cph"], tmp_path)
    assert outcome.status == 0, outcome
    assert outcome.errors == ""
    assert (tmp_path / "letter").read_bytes() == LETTER


def test_a_key_file_takes_a_key_as_digits_and_refuses_a_bad_one(tmp_path):
    ciphora.write_key_file(tmp_path / "digits.key", KEY_TEXT)
    assert (tmp_path / "digits.key").read_bytes() == KEY_TEXT.encode("ascii") + b"\n"
    assert ciphora.read_key_file(tmp_path / "digits.key") == ciphora.parse_key(KEY_TEXT)
    with pytest.raises(ciphora.InvalidKeyError):
        ciphora.write_key_file(tmp_path / "bad.key", "117032209004")
    with pytest.raises(TypeError):
        ciphora.write_key_file(tmp_path / "bad.key", 117032209004188)  # type: ignore[arg-type]
    assert not (tmp_path / "bad.key").exists()


def test_the_program_reads_the_key_file_it_wrote(native, tmp_path):
    assert run([str(native), "--new-key", "program.key"], tmp_path).status == 0
    key = ciphora.read_key_file(tmp_path / "program.key")
    assert (tmp_path / "program.key").read_bytes() == str(key).encode("ascii") + b"\n"
    (tmp_path / "plain").write_bytes(LETTER)
    assert run([str(native), "-e", "-k", "program.key", "-o", "letter.cph", "plain"], tmp_path).status == 0
    assert ciphora.decipher(key, (tmp_path / "letter.cph").read_bytes()) == LETTER


def test_an_existing_file_is_refused_and_left_as_it_was(tmp_path, key):
    old = tmp_path / "old.key"
    old.write_bytes(b"255255255255255\n")
    old.chmod(0o644)
    written = tmp_path / "written.key"
    ciphora.write_key_file(written, key)
    # A link, even to nothing, is refused rather than followed.
    link = tmp_path / "link.key"
    link.symlink_to("nowhere.key")
    for path, content, mode in [(old, b"255255255255255\n", 0o644), (written, KEY_TEXT.encode() + b"\n", 0o600),
                                (link, None, None)]:
        with pytest.raises(ciphora.OutputError) as raised:
            ciphora.write_key_file(path, ciphora.new_key())
        assert isinstance(raised.value, OSError) and raised.value.code == 7
        assert raised.value.errno == errno.EEXIST and raised.value.strerror
        assert raised.value.filename == str(path)
        if content is not None:
            assert path.read_bytes() == content and _mode(path) == mode
    assert link.is_symlink() and not (tmp_path / "nowhere.key").exists()
    assert sorted(os.listdir(tmp_path)) == ["link.key", "old.key", "written.key"]


def test_a_key_file_that_cannot_be_written_or_read_says_why(tmp_path):
    folder = tmp_path / "no such folder"
    with pytest.raises(ciphora.OutputError) as raised:
        ciphora.write_key_file(folder / "new.key", KEY_TEXT)
    assert raised.value.errno == errno.ENOENT and raised.value.filename == str(folder / "new.key")
    for path, number in [(tmp_path / "missing.key", errno.ENOENT), (tmp_path, errno.EISDIR)]:
        with pytest.raises(ciphora.InputError) as raised:
            ciphora.read_key_file(path)
        assert isinstance(raised.value, OSError) and raised.value.code == 6
        assert raised.value.errno == number and raised.value.strerror
        assert raised.value.filename == str(path)
    assert os.listdir(tmp_path) == []


# What editors put around a key, and what is no key. None: no key.
KEY_FILES = [
    ("mark", b"\xef\xbb\xbf" + KEY_TEXT.encode() + b"\n", KEY_TEXT),
    ("blanks", b" \t " + KEY_TEXT.encode() + b" \t\n", KEY_TEXT),
    ("CR LF", KEY_TEXT.encode() + b"\r\n", KEY_TEXT),
    ("CR", KEY_TEXT.encode() + b"\r", KEY_TEXT),
    ("no line end", KEY_TEXT.encode(), KEY_TEXT),
    ("empty lines below", KEY_TEXT.encode() + b"\r\n\r\n\n \n\n", KEY_TEXT),
    ("all at once", b"\xef\xbb\xbf\t" + KEY_TEXT.encode() + b" \r\n\r\n\t\n", KEY_TEXT),
    ("1024 bytes", b" " * 1008 + KEY_TEXT.encode() + b"\n", KEY_TEXT),
    ("the smallest and largest", b"001255001255001\n", "001255001255001"),
    ("empty", b"", None),
    ("blank", b" \r\n\n", None),
    ("an empty line above", b"\n" + KEY_TEXT.encode() + b"\n", None),
    ("a blank inside", b"117 032209004188\n", None),
    ("too short", b"11703220900418\n", None),
    ("too long", KEY_TEXT.encode() + b"0\n", None),
    ("a group above 255", b"117032209004256\n", None),
    ("a group of 000", b"117000209004188\n", None),
    ("a NUL after it", KEY_TEXT.encode() + b"\0\n", None),
    ("a second line", KEY_TEXT.encode() + b"\n" + KEY_TEXT.encode() + b"\n", None),
    ("UTF-16", ("\ufeff" + KEY_TEXT + "\n").encode("utf-16-le"), None),
    # Beyond the first 1025 bytes a file is not read: the key is cut.
    ("1027 bytes", b" " * 1011 + KEY_TEXT.encode() + b"\n", None),
    ("a long tail", KEY_TEXT.encode() + b"\n" + b"#" * 2000, None),
]


@pytest.mark.parametrize("content, expected", [row[1:] for row in KEY_FILES], ids=[row[0] for row in KEY_FILES])
def test_a_key_file_reads_as_the_program_reads_it(native, tmp_path, content, expected):
    path = tmp_path / "padded.key"
    path.write_bytes(content)
    path.chmod(0o600)
    (tmp_path / "plain").write_bytes(LETTER)
    outcome = run([str(native), "-e", "-k", "padded.key", "-o", "letter.cph", "plain"], tmp_path)
    if expected is None:
        assert outcome.status != 0 and "the key must be" in outcome.errors, outcome
        with pytest.raises(ciphora.InvalidKeyError) as raised:
            ciphora.read_key_file(path)
        assert raised.value.code == 2 and isinstance(raised.value, ValueError)
    else:
        assert outcome.status == 0, outcome
        key = ciphora.read_key_file(path)
        assert key == ciphora.parse_key(expected)
        assert ciphora.encipher(key, LETTER) == (tmp_path / "letter.cph").read_bytes()
