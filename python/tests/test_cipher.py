"""Keys, the cipher in one call and errors: byte for byte what the native
program writes and reads."""
import array
import mmap
import warnings

import pytest

import ciphora
from conftest import KEY_TEXT, ROOT, SAMPLES, random_bytes, run

PLAIN_TEXTS = SAMPLES + [
    b"",
    b"x",
    b"twenty bytes exactly",
    b"twenty-one bytes long",
    bytes(range(256)) * 3,
    "Grüße, Καλημέρα, こんにちは\n".encode("utf-8"),
    random_bytes(100_000, 1),
    random_bytes(3_000_001, 2),
]


@pytest.mark.parametrize("plain", PLAIN_TEXTS, ids=lambda plain: f"{len(plain)} bytes")
def test_enciphering_gives_the_programs_bytes(native, key_file, tmp_path, key, plain):
    outcome = run([str(native), "-e", "-k", str(key_file)], tmp_path, stdin=plain)
    assert outcome.status == 0, outcome
    assert ciphora.encipher(key, plain) == outcome.output
    assert ciphora.decipher(key, outcome.output) == plain


def _utf16(text: bytes, big_endian: bool) -> bytes:
    return (b"\xfe\xff" if big_endian else b"\xff\xfe") + text.decode("ascii").encode(
        "utf-16-be" if big_endian else "utf-16-le")


LETTER = "Dear Bob,\r\nall is well here.\r\n".encode("ascii")
LETTER_CIPHER = ciphora.encipher(KEY_TEXT, LETTER)
# Cipher text as the program reads it leniently: damaged, re-encoded, cut short.
CIPHER_TEXTS = {
    "canonical": LETTER_CIPHER,
    "large": ciphora.encipher(KEY_TEXT, random_bytes(1_000_000, 3)),
    "lines broken by LF alone": LETTER_CIPHER.replace(b"\r\n", b"\n"),
    "blanks between codes": b" ".join(LETTER_CIPHER[i:i + 3] for i in range(0, 60, 3)),
    "codes above 255": b"999300\r\n256100\r\n",
    "a last code of two digits": LETTER_CIPHER.rstrip() + b"12",
    "a damaged digit": LETTER_CIPHER[:10] + b"x" + LETTER_CIPHER[11:],
    "UTF-8 with a mark": b"\xef\xbb\xbf" + LETTER_CIPHER,
    "UTF-16LE with a mark": _utf16(LETTER_CIPHER, False),
    "UTF-16BE with a mark": _utf16(LETTER_CIPHER, True),
    "UTF-16 cut inside a unit": _utf16(b"10112", False) + b"5",
    "a mark alone": b"\xef\xbb\xbf",
    "empty": b"",
}


@pytest.mark.parametrize("name", CIPHER_TEXTS)
def test_deciphering_reads_as_leniently_as_the_program(native, key_file, tmp_path, key, name):
    cipher = CIPHER_TEXTS[name]
    outcome = run([str(native), "-d", "-q", "-k", str(key_file)], tmp_path, stdin=cipher)
    assert outcome.status == 0, outcome
    assert ciphora.decipher(key, cipher) == outcome.output


@pytest.mark.parametrize("cipher", [b"Dear Bob", b"12", b"\r\n\r\n", b"\xef", b"\xff\xfe1\x002"])
def test_a_text_without_a_code_is_refused_as_by_the_program(native, key_file, tmp_path, key, cipher):
    outcome = run([str(native), "-d", "-k", str(key_file)], tmp_path, stdin=cipher)
    assert outcome.status == 65
    with pytest.raises(ciphora.NoCipherTextError) as raised:
        ciphora.decipher(key, cipher)
    assert raised.value.code == 4
    assert raised.value.text == "it is no cipher text, not a code in it"
    assert isinstance(raised.value, ValueError)


@pytest.mark.parametrize("text, values", [
    ("117032209004188", (117, 32, 209, 4, 188)),
    ("  001255001255001  ", (1, 255, 1, 255, 1)),
    (b"117032209004188", (117, 32, 209, 4, 188)),
    # As editors save a key file: a mark, a tab, line ends, empty lines.
    (b"\xef\xbb\xbf117032209004188\r\n", (117, 32, 209, 4, 188)),
    ("\ufeff117032209004188\t\n\n", (117, 32, 209, 4, 188)),
    ("117032209004188\r", (117, 32, 209, 4, 188)),
])
def test_keys_are_read_as_the_program_reads_them(text, values):
    key = ciphora.parse_key(text)
    assert key.values == values
    assert str(key) == "".join(f"{value:03d}" for value in values)
    assert ciphora.parse_key(str(key)) == key
    assert hash(ciphora.parse_key(str(key))) == hash(key)


@pytest.mark.parametrize("text", [
    "000032209004188", "117256209004188", "11703220900418", "1170322090041880", "117032209\t004188", "",
    "117032209004188\n117032209004188",
    "117032209\x00004188", "ÿ17032209004188",
])
def test_a_bad_key_is_an_invalid_key_error_and_a_value_error(text):
    with pytest.raises(ciphora.InvalidKeyError) as raised:
        ciphora.parse_key(text)
    assert isinstance(raised.value, ValueError) and isinstance(raised.value, ciphora.CiphoraError)
    assert raised.value.code == 2
    assert raised.value.text.startswith("the key must be fifteen digits")
    # Every function that takes a key takes its text, and refuses it alike.
    with pytest.raises(ciphora.InvalidKeyError):
        ciphora.encipher(text, b"x")


def test_keys_may_be_given_as_key_objects_or_as_their_digits(key):
    assert ciphora.encipher(key, b"abc") == ciphora.encipher(KEY_TEXT, b"abc")
    assert ciphora.Decipherer(KEY_TEXT).update(LETTER_CIPHER) == ciphora.Decipherer(key).update(LETTER_CIPHER)
    with pytest.raises(TypeError):
        ciphora.encipher(117032209004188, b"abc")
    with pytest.raises(ValueError):
        ciphora.Key(b"\x01\x02\x03\x04\x00")


def test_new_keys_are_random_and_within_the_range():
    keys = [ciphora.new_key() for _ in range(2000)]
    assert len(set(keys)) == len(keys)
    for key in keys:
        assert isinstance(key, ciphora.Key)
        assert all(1 <= value <= 255 for value in key.values)
        assert len(str(key)) == 15 and str(key).isdigit()
        assert ciphora.parse_key(str(key)) == key
    # 10,000 values uniform in 1 to 255 miss one of them with a chance of
    # about 1e-15: every value, 1 and 255 included, turns up, and 0 never.
    assert {value for key in keys for value in key.values} == set(range(1, 256))
    # Each of the five places is drawn, not only the first.
    for place in range(5):
        assert len({key.values[place] for key in keys}) > 200
    assert KEY_TEXT not in repr(ciphora.parse_key(KEY_TEXT))


def test_any_bytes_like_object_is_taken(key):
    plain = random_bytes(70_000, 4)
    expected = ciphora.encipher(key, plain)
    with mmap.mmap(-1, len(plain)) as mapped:
        mapped.write(plain)
        for given in (bytearray(plain), memoryview(b"xx" + plain)[2:], array.array("B", plain), mapped):
            assert ciphora.encipher(key, given) == expected
            assert ciphora.decipher(key, memoryview(bytearray(expected))) == plain
    with pytest.raises(TypeError):
        ciphora.encipher(key, "text")
    with pytest.raises((BufferError, TypeError)):
        ciphora.encipher(key, memoryview(plain)[::2])


def test_version_is_the_projects():
    cmake = (ROOT / "CMakeLists.txt").read_text()
    assert f"project(Ciphora VERSION {ciphora.__version__} " in cmake
    assert ciphora._ciphora.library_version() == ciphora.__version__


# ---- A wrong key, said ------------------------------------------------------

MINUTES = b"Dear Bob,\r\nthe meeting moves to Thursday at ten; bring the minutes of the last one.\r\n" * 4
WRONG_KEY = "118032209004188"


def test_a_wrong_key_is_warned_of_in_the_programs_words(key):
    cipher = ciphora.encipher(key, MINUTES)
    with pytest.warns(ciphora.WrongKeyWarning) as warned:
        garbage = ciphora.decipher(WRONG_KEY, cipher)
    assert garbage != MINUTES
    judgement = ciphora.Decipherer(WRONG_KEY)
    judgement.feed(cipher)
    with pytest.warns(ciphora.WrongKeyWarning):
        judgement.finish()
    assert str(warned[0].message) == "; ".join(judgement.judgement.warnings)
    assert "key" in str(warned[0].message)
    assert warned[0].filename == __file__, "the warning points at the caller"


@pytest.mark.parametrize("plain", [MINUTES, b"", b"\x00\x01\x02\x03" * 300, SAMPLES[1]])
def test_the_right_key_and_binary_data_are_not_warned_of(key, plain, recwarn):
    assert ciphora.decipher(key, ciphora.encipher(key, plain)) == plain
    assert not [w for w in recwarn if issubclass(w.category, ciphora.WrongKeyWarning)]


def test_the_warning_can_be_made_an_error(key):
    with warnings.catch_warnings():
        warnings.simplefilter("error", ciphora.WrongKeyWarning)
        with pytest.raises(ciphora.WrongKeyWarning):
            ciphora.decipher(WRONG_KEY, ciphora.encipher(key, MINUTES))


def test_a_file_read_with_a_wrong_key_warns_at_its_end(key, tmp_path):
    path = tmp_path / "letter.txt.cph"
    path.write_bytes(ciphora.encipher(key, MINUTES))
    with ciphora.open(path, "rb", key=WRONG_KEY) as read:
        read.read(10)
        with pytest.warns(ciphora.WrongKeyWarning) as warned:
            read.read()
    assert warned[0].filename == __file__
    with ciphora.open(path, "rb", key=WRONG_KEY) as read:
        with pytest.warns(ciphora.WrongKeyWarning) as warned:
            while read.read(7):
                pass
    assert warned[0].filename == __file__


# ---- Like the standard library ----------------------------------------------


def test_a_cipher_holds_its_key(key, tmp_path):
    cipher = ciphora.Cipher(KEY_TEXT)
    assert cipher.key == ciphora.parse_key(KEY_TEXT)
    assert KEY_TEXT not in repr(cipher)
    assert cipher.encipher(MINUTES) == ciphora.encipher(key, MINUTES)
    assert cipher.decipher(cipher.encipher(MINUTES)) == MINUTES
    encipherer = cipher.encipherer()
    assert encipherer.feed(MINUTES) + encipherer.finish() == ciphora.encipher(key, MINUTES)
    decipherer = cipher.decipherer()
    assert decipherer.feed(ciphora.encipher(key, MINUTES)) + decipherer.finish() == MINUTES
    with cipher.open(tmp_path / "a.cph", "wt", encoding="utf-8") as written:
        written.write("Grüße\n")
    with cipher.open(tmp_path / "a.cph", "rt", encoding="utf-8") as read:
        assert read.read() == "Grüße\n"
    with pytest.raises(ciphora.InvalidKeyError):
        ciphora.Cipher("000032209004188")


def test_a_key_is_made_of_its_digits_as_of_its_values():
    assert ciphora.Key(KEY_TEXT) == ciphora.Key(bytes([117, 32, 209, 4, 188]))
    with pytest.raises(ciphora.InvalidKeyError):
        ciphora.Key("117")
