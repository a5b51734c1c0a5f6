"""Texts in pieces of any size give what one call gives, and checks report
what ciphora -t reports."""
import random

import pytest

import ciphora
from conftest import KEY_TEXT, random_bytes, run
from test_cipher import CIPHER_TEXTS, LETTER, LETTER_CIPHER, _utf16


def pieces(data: bytes, seed: int):
    """data cut at random places, with empty pieces among them."""
    chooser = random.Random(seed)
    at = 0
    while at < len(data):
        size = chooser.choice([0, 1, 2, 3, 7, 61, 62, 63, 4096, 100_000])
        yield data[at:at + size]
        at += size


@pytest.mark.parametrize("seed", range(4))
def test_enciphering_in_pieces_gives_the_one_call_bytes(key, seed):
    plain = random_bytes(300_000 + seed, seed)
    encipherer = ciphora.Encipherer(key)
    streamed = b"".join(encipherer.update(piece) for piece in pieces(plain, seed)) + encipherer.finish()
    assert streamed == ciphora.encipher(key, plain)


@pytest.mark.parametrize("name", CIPHER_TEXTS)
@pytest.mark.parametrize("seed", range(3))
def test_deciphering_in_pieces_gives_the_one_call_bytes(key, name, seed):
    cipher = CIPHER_TEXTS[name]
    decipherer = ciphora.Decipherer(key)
    streamed = b"".join(decipherer.update(piece) for piece in pieces(cipher, seed)) + decipherer.finish()
    assert streamed == ciphora.decipher(key, cipher)


@pytest.mark.parametrize("stored, encoding", [
    (LETTER_CIPHER, ciphora.Encoding.BYTES),
    (b"\xef\xbb\xbf" + LETTER_CIPHER, ciphora.Encoding.UTF8_WITH_MARK),
    (_utf16(LETTER_CIPHER, False), ciphora.Encoding.UTF16LE),
    (_utf16(LETTER_CIPHER, True), ciphora.Encoding.UTF16BE),
])
def test_a_mark_split_over_pieces_is_recognised(key, stored, encoding):
    decipherer = ciphora.Decipherer(key)
    plain = b"".join(decipherer.update(stored[i:i + 1]) for i in range(len(stored))) + decipherer.finish()
    assert plain == LETTER
    assert decipherer.encoding == encoding
    assert ciphora.check(stored).encoding == encoding


def test_deciphering_notes_what_the_program_warns_about(key):
    decipherer = ciphora.Decipherer(key)
    decipherer.update(b"300101 999\r\n")
    decipherer.update(b"12")
    decipherer.finish()
    assert (decipherer.reduced, decipherer.first_reduced, decipherer.unfinished_digits) == (2, 1, 2)
    clean = ciphora.Decipherer(key)
    clean.update(LETTER_CIPHER)
    clean.finish()
    assert (clean.reduced, clean.first_reduced, clean.unfinished_digits) == (0, None, 0)


def test_a_stream_ends_once(key):
    for stream in (ciphora.Encipherer(key), ciphora.Decipherer(key)):
        stream.update(LETTER_CIPHER)
        stream.finish()
        for again in (lambda: stream.update(b"1"), stream.finish):
            with pytest.raises(ciphora.StateError) as raised:
                again()
            assert raised.value.code == 8 and isinstance(raised.value, ValueError)
    empty = ciphora.Decipherer(key)
    empty.update(b"no code here")
    with pytest.raises(ciphora.NoCipherTextError):
        empty.finish()


# Texts and what ciphora -t reports on them, less the name.
CHECKED = {
    "sound": LETTER_CIPHER,
    "empty": b"",
    "UTF-8 with a mark": b"\xef\xbb\xbf" + LETTER_CIPHER,
    "UTF-16LE": _utf16(LETTER_CIPHER, False),
    "UTF-16BE damaged": _utf16(LETTER_CIPHER[:70] + b"x" + LETTER_CIPHER[71:], True),
    "a damaged digit": LETTER_CIPHER[:10] + b"x" + LETTER_CIPHER[11:],
    "a code above 255": b"100999\r\n",
    "a short line before the last": b"100\r\n" + LETTER_CIPHER,
    "no line end": LETTER_CIPHER.rstrip(),
    "ends inside a code": LETTER_CIPHER + b"1",
    "a line feed alone": LETTER_CIPHER.replace(b"\r\n", b"\n", 1),
}


@pytest.mark.parametrize("name", CHECKED)
def test_checks_report_what_the_test_mode_reports(native, tmp_path, name):
    text = CHECKED[name]
    (tmp_path / "checked.cph").write_bytes(text)
    outcome = run([str(native), "-t", "checked.cph"], tmp_path)
    assert outcome.status in (0, 65), outcome
    report = outcome.output.decode("ascii").rstrip("\r\n")
    result = ciphora.check(text)
    assert "checked.cph: " + str(result) == report
    assert result.sound == (outcome.status == 0)
    checker = ciphora.Checker()
    for piece in pieces(text, 5):
        checker.update(piece)
    assert checker.finish() == result


def test_a_check_names_the_place_and_kind_of_the_first_deviation():
    result = ciphora.check(b"100999\r\n300\r\n")
    assert (result.sound, result.line, result.column, result.codes, result.reduced) == (False, 1, 4, 3, 2)
    assert result.deviation == "code 999 is above 255"
    assert result.encoding is ciphora.Encoding.BYTES
    sound = ciphora.check(ciphora.encipher(KEY_TEXT, b"x" * 41))
    assert (sound.sound, sound.line, sound.column, sound.codes, sound.deviation) == (True, 0, 0, 41, None)
    assert ciphora.Encoding.UTF16LE.description == "UTF-16LE with a byte-order mark"
    checker = ciphora.Checker()
    checker.finish()
    with pytest.raises(ciphora.StateError):
        checker.update(b"1")
