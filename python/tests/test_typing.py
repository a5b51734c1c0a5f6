"""The package's types as its users check them: mypy --strict passes the
uses the README promises, and catches the mistakes it should."""
import subprocess
import sys
import textwrap

import pytest

ACCEPTED = textwrap.dedent("""
    import array
    import io
    import mmap
    from typing import Union

    import ciphora

    key = ciphora.parse_key("117032209004188")
    cipher: bytes = ciphora.encipher(key, array.array("B", b"Dear Bob"))
    plain: bytes = ciphora.decipher("117032209004188", bytearray(cipher))
    with open(__file__, "rb") as source, mmap.mmap(source.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        ciphora.encipher(key, mapped)
    ciphora.encipher(key, memoryview(b"x"))

    mode: str = "rb"
    either: Union[ciphora.CiphoraFile, io.TextIOWrapper] = ciphora.open("a.cph", mode, key=key)
    keyed = ciphora.Cipher(key)
    also: Union[ciphora.CiphoraFile, io.TextIOWrapper] = keyed.open("a.cph", mode)
    binary: ciphora.CiphoraFile = ciphora.open("a.cph", "wb", key=key)
    text: io.TextIOWrapper = keyed.open("a.cph", "rt", encoding="utf-8")
    judged: ciphora.Judgement = ciphora.Decipherer(key).judgement
    try:
        ciphora.parse_key("000000000000000")
    except ciphora.InvalidKeyError as refused:
        code: int = refused.code
""")

MISTAKES = {
    "a str to encipher": 'ciphora.encipher(key, "Dear Bob")',
    "the result taken for text": 'said: str = ciphora.decipher(key, b"")',
    "a text file taken for a binary one": 'binary: ciphora.CiphoraFile = ciphora.open("a.cph", "rt", key=key)',
    "a key of the wrong type": "ciphora.encipher(117032209004188, b'')",
    "a text file object to hold cipher text": 'import io; ciphora.Cipher(key).open(io.StringIO(), "rb")',
}


def mypy(tmp_path, program):
    path = tmp_path / "program.py"
    path.write_text(program, encoding="utf-8")
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir",
                           str(tmp_path / "cache"), str(path)], capture_output=True, text=True, cwd=tmp_path)


def test_what_the_readme_promises_type_checks(tmp_path):
    checked = mypy(tmp_path, ACCEPTED)
    assert checked.returncode == 0, checked.stdout + checked.stderr


@pytest.mark.parametrize("mistake", MISTAKES.values(), ids=MISTAKES.keys())
def test_a_mistake_is_caught(tmp_path, mistake):
    checked = mypy(tmp_path, 'import ciphora\nkey = ciphora.parse_key("117032209004188")\n' + mistake + "\n")
    assert checked.returncode == 1, checked.stdout + checked.stderr
    assert "program.py:3: error" in checked.stdout
