"""Texts in pieces of any size give what one call gives, checks report what
ciphora -t reports, and judgements warn as ciphora -d warns."""
import dataclasses
import random
import struct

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


# ---- Judgements ----------------------------------------------------------

WRONG_FIRST_GROUP = "127" + KEY_TEXT[3:]  # a typo: 127 for 117
LONG_LETTER = b"Dear Bob,\r\nthe garden gate is open on Sunday; bring the ladder and the green paint.\r\n" * 5
LONG_CIPHER = ciphora.encipher(KEY_TEXT, LONG_LETTER)
# Counters of four bytes: no text, but bytes with a structure of their own.
BINARY = b"".join(struct.pack("<I", 7 * i) for i in range(2000))
BINARY_CIPHER = ciphora.encipher(KEY_TEXT, BINARY)

# The key, the cipher text, and what the program weighs on deciphering it.
JUDGED = {
    "the right key on a long text": (
        KEY_TEXT, LONG_CIPHER, ciphora.Judgement(True, None, False, True, True, 425, 0, None, 0)),
    "the right key on a short text": (
        KEY_TEXT, LETTER_CIPHER, ciphora.Judgement(True, None, False, False, True, len(LETTER), 0, None, 0)),
    "a typo in the first group": (
        WRONG_FIRST_GROUP, LONG_CIPHER, ciphora.Judgement(False, 10, False, True, False, 425, 0, None, 0)),
    "codes above 255 and a last code cut short": (
        KEY_TEXT, b"300101 999\r\n12", ciphora.Judgement(False, None, False, False, False, 4, 2, 1, 2)),
    "a text that ends inside a code": (
        KEY_TEXT, LONG_CIPHER + b"1", ciphora.Judgement(True, None, False, True, False, 426, 0, None, 1)),
    "a code above 255 in a long text": (
        KEY_TEXT, LONG_CIPHER[:30] + b"9" + LONG_CIPHER[31:],
        ciphora.Judgement(True, None, False, True, False, 425, 1, 11, 0)),
    "binary data": (
        KEY_TEXT, BINARY_CIPHER, ciphora.Judgement(False, None, True, True, False, 8000, 0, None, 0)),
    # More words than fit in the extension's first buffer.
    "damaged binary data": (
        KEY_TEXT, b"999" + BINARY_CIPHER[3:] + b"12", ciphora.Judgement(False, None, True, True, False, 8001, 1, 1, 2)),
}


@pytest.mark.parametrize("name", JUDGED)
def test_a_judgement_says_what_the_program_says(native, tmp_path, name):
    key_text, cipher, expected = JUDGED[name]
    (tmp_path / "key").write_text(key_text + "\n")
    (tmp_path / "key").chmod(0o600)
    (tmp_path / "text.cph").write_bytes(cipher)
    decipherer = ciphora.Decipherer(key_text)
    plain = b"".join(decipherer.feed(piece) for piece in pieces(cipher, 7)) + decipherer.finish()
    judgement = decipherer.judgement
    assert judgement == expected

    deciphered = run([str(native), "-d", "-k", "key", "text.cph"], tmp_path)
    assert deciphered.status == 0, deciphered
    assert deciphered.output == plain
    assert "".join(f"ciphora: warning: {warning}\n" for warning in judgement.warnings) == deciphered.errors

    tested = run([str(native), "-t", "-k", "key", "text.cph"], tmp_path)
    assert tested.status in (0, 65), tested
    result = ciphora.check(cipher)
    assert "text.cph: " + result.report(judgement) + "\n" == tested.output.decode("ascii")
    assert (tested.status == 0) == (result.sound and judgement.looks_like_text)
    assert result.report(judgement) != str(result) == result.report()


def test_a_judgement_weighs_what_was_deciphered_so_far(key):
    decipherer = ciphora.Decipherer(key)
    assert decipherer.judgement == ciphora.Judgement(True, None, False, True, True, 0, 0, None, 0)
    decipherer.feed(LONG_CIPHER[:5 * 62])  # five lines, 100 codes: too few bytes to be sure
    assert decipherer.judgement == ciphora.Judgement(True, None, False, False, True, 100, 0, None, 0)
    decipherer.feed(LONG_CIPHER[5 * 62:] + b"12")
    # The digits of an unfinished code count once the text is finished.
    assert (decipherer.judgement.sure, decipherer.judgement.length, decipherer.judgement.unfinished_digits) == (
        True, 425, 0)
    decipherer.finish()
    assert (decipherer.judgement.length, decipherer.judgement.unfinished_digits, decipherer.judgement.taken) == (
        426, 2, False)


def test_a_judgement_made_by_hand_gives_the_words_of_the_same_judgement():
    decipherer = ciphora.Decipherer(WRONG_FIRST_GROUP)
    decipherer.feed(LONG_CIPHER)
    decipherer.finish()
    judged = decipherer.judgement
    made = ciphora.Judgement(**{field.name: getattr(judged, field.name) for field in dataclasses.fields(judged)})
    assert made == judged and made.warnings == judged.warnings
    assert ciphora.check(LONG_CIPHER).report(made) == ciphora.check(LONG_CIPHER).report(judged)
    # None is "none": without the distance the words no longer give one.
    unshifted = dataclasses.replace(judged, first_group_off_by=None)
    assert len(unshifted.warnings) == 1 and unshifted.warnings[0] != judged.warnings[0]
    assert judged.warnings[0].startswith(unshifted.warnings[0])
    # The warnings are the judgement's own: changing a list given changes nothing.
    judged.warnings.append("changed")
    assert made.warnings == judged.warnings
    with pytest.raises(dataclasses.FrozenInstanceError):
        judged.taken = True  # type: ignore[misc]


def test_counts_the_library_cannot_hold_are_refused():
    judgement = JUDGED["the right key on a long text"][2]
    result = ciphora.check(LONG_CIPHER)
    with pytest.raises(OverflowError):
        dataclasses.replace(judgement, length=-1).warnings
    with pytest.raises(OverflowError):
        result.report(dataclasses.replace(judgement, reduced_codes=2 ** 64))
    with pytest.raises(OverflowError):
        dataclasses.replace(result, codes=-1).report()
    with pytest.raises(ValueError):
        dataclasses.replace(result, sound=False, line=1, column=1, deviation="x" * 96).report()
    largest = dataclasses.replace(judgement, reduced_codes=2 ** 64 - 1, first_reduced=2 ** 64 - 1)
    assert str(2 ** 64 - 1) in largest.warnings[0]
