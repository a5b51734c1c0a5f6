"""The table of docs/bindings.md against the package and the C header, the
names "import *" brings in, and the operations the bindings now share."""
import builtins
import dataclasses
import enum
import os
import re
import subprocess
import sys
import warnings
from typing import Dict, List, Set

import pytest

import ciphora
from conftest import KEY_TEXT, ROOT

TABLE = ROOT / "docs" / "bindings.md"
HEADER = ROOT / "include" / "ciphora" / "ciphora.h"
BINDINGS = ("C", "JavaScript", "Python")
NAME = re.compile(r"[A-Za-z_]\w*(\.[A-Za-z_]\w*)?")

def table_rows(text: str) -> List[Dict[str, List[str]]]:
    """The rows of the table headed operation | C | JavaScript | Python |
    notes: for each binding, the names in backticks in its cell."""
    rows: List[Dict[str, List[str]]] = []
    columns: List[str] = []
    for line in text.splitlines():
        if not line.startswith("|"):
            if columns:
                break
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not columns:
            if cells[:4] == ["operation", *BINDINGS]:
                columns = cells
            continue
        if set("".join(cells)) <= set("-: "):
            continue
        assert len(cells) == len(columns), f"a row of {len(cells)} cells: {line}"
        row = {}
        for column, cell in zip(columns, cells):
            if column not in BINDINGS:
                continue
            names = []
            for quoted in re.findall(r"`([^`]*)`", cell):
                name = quoted.split("(")[0]
                assert NAME.fullmatch(name), f"not a name in the {column} column: {quoted!r}"
                names.append(name)
            row[column] = names
        rows.append(row)
    return rows


def names_of(rows: List[Dict[str, List[str]]], binding: str) -> Set[str]:
    return {name for row in rows for name in row[binding]}


@pytest.fixture(scope="module")
def rows() -> List[Dict[str, List[str]]]:
    found = table_rows(TABLE.read_text(encoding="utf-8"))
    assert found, f"no table of bindings in {TABLE}"
    return found


def package_class(cls: type) -> bool:
    return cls.__module__.split(".")[0] == "ciphora"


def added_members(cls: type) -> Set[str]:
    """The public members a class of the package adds to the standard
    classes it comes from (io, Exception, IntEnum): what its users learn."""
    standard: Set[str] = set()
    for base in cls.__mro__:
        if not package_class(base):
            standard.update(vars(base))
    added: Set[str] = set()
    for base in cls.__mro__:
        if package_class(base):
            added.update(name for name in vars(base) if not name.startswith("_") and name not in standard)
    if dataclasses.is_dataclass(cls):
        added.update(field.name for field in dataclasses.fields(cls))
    if issubclass(cls, enum.Enum):
        added.update(cls.__members__)
    return added


def an_error() -> ciphora.CiphoraError:
    with pytest.raises(ciphora.CiphoraError) as raised:
        ciphora.parse_key("not a key")
    return raised.value


# ---- The table and the package --------------------------------------------


def test_the_table_parses_into_rows_of_three_bindings(rows):
    # A table the parser misread would let the checks below pass on nothing.
    assert len(rows) >= 30
    feeding = [row for row in rows if "ciphora_stream_feed" in row["C"]]
    assert len(feeding) == 1


def test_every_name_exported_is_in_the_table_and_back(rows):
    listed = {name for name in names_of(rows, "Python") if "." not in name}
    # open() is left out of "import *", which would hide the built-in.
    exported = set(ciphora.__all__) | {"open"}
    assert sorted(exported - listed) == [], "exported but not in docs/bindings.md"
    assert sorted(listed - exported) == [], "in docs/bindings.md but not exported"


def test_every_member_in_the_table_exists(rows):
    samples = {"CiphoraError": an_error()}
    missing = []
    for name in names_of(rows, "Python"):
        if "." not in name:
            continue
        owner, member = name.split(".")
        cls = getattr(ciphora, owner)
        if not (member in added_members(cls) or hasattr(cls, member) or hasattr(samples.get(owner), member)):
            missing.append(name)
    assert sorted(missing) == []


def test_every_member_a_class_adds_is_in_the_table(rows):
    listed = names_of(rows, "Python")
    unlisted = []
    for name in ciphora.__all__:
        value = getattr(ciphora, name)
        if isinstance(value, type) and package_class(value):
            unlisted += [f"{name}.{member}" for member in added_members(value) if f"{name}.{member}" not in listed]
    assert sorted(unlisted) == []


def test_the_members_found_are_the_ones_a_user_sees():
    # The rule of added_members, on classes whose members are known.
    assert added_members(ciphora.Checker) == {"feed", "update", "finish"}
    assert added_members(ciphora.CiphoraFile) == {"discard", "peek"}
    assert added_members(ciphora.TextVerdict) == {"looks_like_text", "first_group_off_by"}
    assert added_members(ciphora.Judgement) == {
        "looks_like_text", "first_group_off_by", "binary_data", "sure", "taken", "length", "reduced_codes",
        "first_reduced", "unfinished_digits", "warnings"}
    assert {"BYTES", "UTF16BE", "description"} <= added_members(ciphora.Encoding)
    assert added_members(ciphora.InvalidKeyError) == set()


def header_names() -> Dict[str, Set[str]]:
    header = HEADER.read_text(encoding="utf-8")
    structs = {name: body for body, name in re.findall(r"typedef struct \w+ \{(.*?)\} (\w+);", header, re.S)}
    return {
        "functions": set(re.findall(r"CIPHORA_API [^;]*?\b(ciphora_\w+)\(", header)),
        "types": set(re.findall(r"typedef struct \w+ (?:\{.*?\} )?(\w+);", header, re.S)),
        "macros": set(re.findall(r"#define (CIPHORA_\w+)", header)),
        **{f"struct {name}": set(re.findall(r"(\w+)(?:\[\d+\])?;", body)) for name, body in structs.items()},
    }


def test_every_function_of_the_header_is_in_the_table_and_back(rows):
    header = header_names()
    listed = names_of(rows, "C")
    assert sorted(header["functions"] - listed) == [], "in ciphora.h but not in docs/bindings.md"
    unknown = []
    for name in listed:
        if "." in name:
            struct, field = name.split(".")
            if field not in header.get(f"struct {struct}", set()):
                unknown.append(name)
        elif name not in header["functions"] | header["types"] | header["macros"]:
            unknown.append(name)
    assert sorted(unknown) == [], "in docs/bindings.md but not in ciphora.h"


def test_the_header_is_read_whole():
    header = header_names()
    assert {"ciphora_key_parse", "ciphora_judge_text", "ciphora_kernel_path"} <= header["functions"]
    assert "deviation" in header["struct ciphora_check_result"]
    assert header["struct ciphora_key"] == {"values"}


def test_feeding_is_called_feed_in_every_binding(rows):
    for c_name in ("ciphora_stream_feed", "ciphora_checker_feed"):
        [row] = [row for row in rows if c_name in row["C"]]
        for binding in ("JavaScript", "Python"):
            assert any(name.endswith(".feed") for name in row[binding]), (c_name, binding, row[binding])


# ---- Built-in names -------------------------------------------------------


@pytest.mark.parametrize("name", sorted(dir(builtins)))
def test_import_star_leaves_the_built_in(name):
    space: Dict[str, object] = {}
    exec(f"from ciphora import *\nfound = {name}", space)
    assert space["found"] is getattr(builtins, name)


def test_open_is_called_by_the_module_name():
    space: Dict[str, object] = {}
    exec("from ciphora import *", space)
    assert "open" not in ciphora.__all__ and "CiphoraFile" in space
    assert ciphora.open is ciphora._files.open


# ---- The exception for a refused key --------------------------------------


def test_a_refused_key_raises_invalid_key_error():
    with pytest.raises(ciphora.InvalidKeyError) as raised:
        ciphora.parse_key("117032209004")
    assert isinstance(raised.value, ciphora.CiphoraError)
    assert isinstance(raised.value, ValueError)
    assert not isinstance(raised.value, builtins.KeyError)
    assert raised.value.code == 2
    assert type(raised.value).__name__ == "InvalidKeyError"


def test_the_older_name_still_catches_and_warns():
    with pytest.warns(DeprecationWarning, match="InvalidKeyError"):
        older = ciphora.KeyError
    assert older is ciphora.InvalidKeyError
    assert issubclass(older, ciphora.CiphoraError) and issubclass(older, ValueError)
    with pytest.raises(older), warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        ciphora.parse_key("256000000000000")


def test_the_older_name_imports_but_stays_out_of_all():
    space: Dict[str, object] = {}
    with pytest.warns(DeprecationWarning):
        exec("from ciphora import KeyError", space)
    assert space["KeyError"] is ciphora.InvalidKeyError
    assert "KeyError" not in ciphora.__all__


def test_other_missing_names_still_raise_attribute_error():
    with pytest.raises(AttributeError, match="no_such_name"):
        ciphora.no_such_name  # noqa: B018


# ---- Feeding by the agreed name -------------------------------------------

PLAIN = b"Dear Bob,\r\nthe garden gate is open on Sunday.\r\n" * 7


@pytest.mark.parametrize("cut", [0, 1, 59, 60, 61, len(PLAIN)])
def test_feed_gives_the_one_call_bytes(key, cut):
    cipher = ciphora.encipher(key, PLAIN)
    encipherer = ciphora.Encipherer(key)
    assert encipherer.feed(PLAIN[:cut]) + encipherer.feed(PLAIN[cut:]) + encipherer.finish() == cipher
    decipherer = ciphora.Decipherer(key)
    assert decipherer.feed(cipher[:cut]) + decipherer.feed(cipher[cut:]) + decipherer.finish() == PLAIN


@pytest.mark.parametrize("stream", [ciphora.Encipherer, ciphora.Decipherer])
def test_feed_and_the_older_update_take_turns_in_one_text(key, stream):
    cipher = ciphora.encipher(key, PLAIN)
    text = PLAIN if stream is ciphora.Encipherer else cipher
    whole = ciphora.encipher(key, PLAIN) if stream is ciphora.Encipherer else PLAIN
    mixed = stream(key)
    assert mixed.feed(text[:100]) + mixed.update(text[100:200]) + mixed.feed(text[200:]) + mixed.finish() == whole


def test_feed_after_finish_is_a_state_error(key):
    stream = ciphora.Encipherer(key)
    stream.finish()
    with pytest.raises(ciphora.StateError):
        stream.feed(b"x")
    checker = ciphora.Checker()
    checker.finish()
    with pytest.raises(ciphora.StateError):
        checker.feed(b"1")


@pytest.mark.parametrize("cut", [0, 3, 62, 63])
def test_checker_feed_gives_the_one_call_result(key, cut):
    cipher = ciphora.encipher(key, PLAIN)[:-1]  # a last line without its LF
    checker = ciphora.Checker()
    checker.feed(cipher[:cut])
    checker.update(cipher[cut:])
    result = checker.finish()
    assert result == ciphora.check(cipher)
    assert not result.sound and result.deviation is not None


# ---- Judging text and the kernel path -------------------------------------

LETTER = b"Dear Bob,\r\nthe garden gate is open on Sunday; bring the ladder and the green paint.\r\n" * 20


def shifted(text: bytes, by: int) -> bytes:
    return bytes((byte + by) % 256 for byte in text)


def test_judge_text_of_text(key):
    assert ciphora.judge_text(key, LETTER) == ciphora.TextVerdict(True, None)
    assert ciphora.judge_text(KEY_TEXT, bytearray(LETTER)) == ciphora.TextVerdict(True, None)


def test_judge_text_agrees_with_the_deciphering_stream():
    # A first key group off by some amount shifts every byte by it: the
    # stream and the one call must give the same verdict of the same bytes.
    right = ciphora.parse_key(KEY_TEXT)
    wrong = ciphora.parse_key("127" + KEY_TEXT[3:])
    cipher = ciphora.encipher(right, LETTER)
    decipherer = ciphora.Decipherer(wrong)
    plain = decipherer.feed(cipher) + decipherer.finish()
    assert plain != LETTER
    verdict = ciphora.judge_text(wrong, plain)
    assert verdict == ciphora.TextVerdict(decipherer.looks_like_text, decipherer.first_group_off_by)
    assert verdict.looks_like_text is False
    assert verdict.first_group_off_by is not None and 1 <= verdict.first_group_off_by <= 254


@pytest.mark.parametrize("data", [bytes(range(256)) * 40, shifted(LETTER, 97)])
def test_judge_text_of_what_is_no_text(key, data):
    verdict = ciphora.judge_text(key, data)
    assert verdict.looks_like_text is False


def test_judge_text_takes_what_decipher_takes(key):
    with pytest.raises(ciphora.InvalidKeyError):
        ciphora.judge_text("117", LETTER)
    with pytest.raises(TypeError):
        ciphora.judge_text(key, "a str is no bytes")  # type: ignore[arg-type]
    assert isinstance(ciphora.judge_text(key, b""), ciphora.TextVerdict)


def test_kernel_path_names_a_native_path():
    assert ciphora.kernel_path() in {"scalar", "avx2", "avx512", "neon"}


@pytest.mark.parametrize("forced", ["scalar"])
def test_kernel_path_follows_ciphora_kernel(forced):
    # The variable is read once, when the library starts: a fresh process.
    environment = {**os.environ, "CIPHORA_KERNEL": forced}
    shown = subprocess.run([sys.executable, "-c", "import ciphora; print(ciphora.kernel_path())"],
                           capture_output=True, text=True, check=True, env=environment)
    assert shown.stdout.strip() == forced
