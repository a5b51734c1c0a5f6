"""python -m ciphora against the native program: the same command lines in
folders alike give the same output, messages, exit status and files."""
import os
import pty
import signal
import stat
import subprocess
import sys
from pathlib import Path

import pytest

import ciphora
from conftest import KEY_TEXT, random_bytes, run, python_command
from test_cipher import LETTER, LETTER_CIPHER, _utf16

KEY = KEY_TEXT + "\n"


def _folder(where: Path) -> Path:
    """The files every command line below works on."""
    where.mkdir()
    files = {
        "key": KEY, "open.key": KEY, "bad.key": "12345\n", "wrong.key": "001002003004005\r\n",
        "letter.txt": LETTER, "letter.cph": LETTER_CIPHER,
        "large.txt": random_bytes(3_000_000, 30),
        "damaged.cph": LETTER_CIPHER[:10] + b"x" + LETTER_CIPHER[11:],
        "high.cph": b"300101 999\r\n12",
        "bom.cph": b"\xef\xbb\xbf" + LETTER_CIPHER,
        "wide.cph": _utf16(LETTER_CIPHER, False),
        "junk.txt": b"Dear Bob, no code here",
        "line\tbreak.txt": LETTER,
    }
    for name, content in files.items():
        path = where / name
        path.write_bytes(content.encode() if isinstance(content, str) else content)
        path.chmod(0o644 if name == "open.key" else 0o600)
    (where / "folder").mkdir()
    return where


def _state(folder: Path):
    """The files of a folder: name, bits and content (a new key by its size)."""
    state = {}
    for path in sorted(folder.rglob("*")):
        if path.is_file():
            content = path.read_bytes()
            if path.name.startswith("new"):
                content = len(content)
            state[str(path.relative_to(folder))] = (stat.S_IMODE(path.stat().st_mode), content)
    return state


# Command lines, with what comes on standard input and in the environment.
CASES = [
    (["-e", "-k", "key", "letter.txt"], None, {}),
    (["-d", "-k", "key", "letter.cph"], None, {}),
    (["-e", "-k", "key"], "large.txt", {}),
    (["-d", "-k", "key", "-"], "letter.cph", {}),
    (["-e", "-k", "key", "-o", "out.cph", "large.txt"], None, {}),
    (["-d", "-k", "key", "-o", "letter.cph", "letter.cph"], None, {}),
    (["--decrypt", "--key-file=key", "--output", "out.txt", "high.cph"], None, {}),
    (["-d", "-q", "-k", "key", "high.cph"], None, {}),
    (["-d", "-k", "wrong.key", "letter.cph"], None, {}),
    (["-d", "-k", "key", "wide.cph"], None, {}),
    (["-d", "-k", "key"], "bom.cph", {}),
    (["-d", "-k", "key", "damaged.cph"], None, {}),
    (["-d", "-k", "key", "junk.txt"], None, {}),
    (["-d", "-k", "key", "-o", "letter.txt", "junk.txt"], None, {}),
    (["-e", "-k", "key", "missing.txt"], None, {}),
    (["-e", "-k", "key", "folder/missing/x"], None, {}),
    (["-e", "-k", "key", "folder"], None, {}),
    (["-e", "-k", "key", "line\tbreak.txt", "-o", "nowhere/out"], None, {}),
    (["-e", "-k", "key", "-o", "folder", "letter.txt"], None, {}),
    (["-e", "-k", "key", "-o", "/dev/null", "letter.txt"], None, {}),
    (["-e", "-k", "missing.key", "letter.txt"], None, {}),
    (["-e", "-k", "bad.key", "letter.txt"], None, {}),
    (["-e", "-k", "open.key", "letter.txt"], None, {}),
    (["-e", "-q", "-k", "open.key", "letter.txt"], None, {}),
    (["-e", "letter.txt"], None, {"CIPHORA_KEY": KEY_TEXT}),
    (["-d", "letter.cph"], None, {"CIPHORA_KEY": "not a key"}),
    (["-e", "letter.txt"], None, {}),
    (["-e", "-k", "-", "letter.txt"], "key", {}),
    (["-e", "-k", "-"], "key", {}),
    (["-e", "-k", "key", "-o", "key", "letter.txt"], None, {}),
    (["-t", "letter.cph", "damaged.cph", "bom.cph", "wide.cph", "high.cph", "missing.cph", "folder"], None, {}),
    (["-t"], "letter.cph", {}),
    (["--test", "-k", "key", "letter.cph", "junk.txt"], None, {}),
    (["-t", "-k", "wrong.key", "letter.cph"], None, {}),
    (["-t", "letter.cph"], None, {"CIPHORA_KEY": KEY_TEXT}),
    (["--new-key", "new.key"], None, {}),
    (["--new-key", "key"], None, {}),
    (["--new-key", "folder/missing/new.key"], None, {}),
    (["-z"], None, {}),
    (["--foo=1", "-e"], None, {}),
    (["-q"], None, {}),
    (["-e", "--key=117032209004188"], None, {}),
    (["-e", "--key"], None, {}),
    (["-e", "-k"], None, {}),
    (["-e", "--key-f"], None, {}),
    (["--ke", "key", "-e"], None, {}),
    (["-e", "--encrypt=yes"], None, {}),
    (["-e", "-k", "key", "letter.txt", "large.txt"], None, {}),
    (["--new-key", "new.key", "letter.txt"], None, {}),
    (["--enc", "-qkkey", "--", "letter.txt"], None, {}),
    (["-ek", "key", "-o", "-", "letter.txt"], None, {}),
]


def test_two_modes_are_refused_with_the_modes_it_has(native, tmp_path):
    # The program names its git modes too, which the package does not have.
    program = run([str(native), "-e", "-d"], _folder(tmp_path / "native"))
    package = run(list(python_command()) + ["-e", "-d"], _folder(tmp_path / "python"))
    assert program.status == package.status == 64
    assert package.errors == "ciphora: choose one of -e, -d, -t, --new-key, -h and -V (see ciphora --help)\n"
    assert program.errors.startswith("ciphora: choose one of -e, -d, -t, --new-key, ")


@pytest.mark.parametrize("arguments, standard_input, environment", CASES, ids=[" ".join(c[0]) for c in CASES])
def test_the_same_as_the_program(native, tmp_path, arguments, standard_input, environment):
    outcomes, states = [], []
    for name, command in (("native", [str(native)]), ("python", list(python_command()))):
        folder = _folder(tmp_path / name)
        stdin = (folder / standard_input).read_bytes() if standard_input else None
        outcomes.append(run(command + arguments, folder, stdin=stdin, env=environment))
        states.append(_state(folder))
    program, package = outcomes
    assert (package.status, package.errors) == (program.status, program.errors)
    if arguments[:1] == ["--new-key"] and arguments[1:] == ["-"]:
        assert len(package.output) == len(program.output)
    else:
        assert package.output == program.output
    assert states[1] == states[0]


def _on_a_terminal(command, folder: Path, typed):
    """Runs a command on a new terminal of its own, typing each of `typed`
    after a prompt; its exit status and all it showed there."""
    environment = {name: value for name, value in os.environ.items() if name != "CIPHORA_KEY"}
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            os.execvpe(command[0], command, environment)
        finally:
            os._exit(127)
    shown = b""
    try:
        for line in typed:
            while not shown.endswith(b": "):
                shown += os.read(terminal, 1024)
            os.write(terminal, line + b"\n")
            shown += b"<typed>"
        while True:
            shown += os.read(terminal, 1024)
    except OSError:
        pass  # the terminal closes with the program
    finally:
        os.close(terminal)
    return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]), shown


@pytest.mark.parametrize("arguments, typed", [
    (["-e", "-o", "out.cph", "letter.txt"], [KEY_TEXT.encode(), KEY_TEXT.encode()]),
    (["-e", "-o", "out.cph", "letter.txt"], [KEY_TEXT.encode(), b"001002003004005"]),
    (["-d", "letter.cph"], [KEY_TEXT.encode()]),
    (["-d", "letter.cph"], [b"123"]),
], ids=["enciphering", "two keys that differ", "deciphering", "a bad key"])
def test_the_key_is_asked_for_on_the_terminal_as_the_program_asks(native, tmp_path, arguments, typed):
    outcomes, states = [], []
    for name, command in (("native", [str(native)]), ("python", [sys.executable, "-m", "ciphora"])):
        folder = _folder(tmp_path / name)
        outcomes.append(_on_a_terminal(command + arguments, folder, typed))
        states.append(_state(folder))
    assert outcomes[1] == outcomes[0]
    assert states[1] == states[0]
    assert outcomes[0][1].startswith(b"Key: ")


def test_a_new_key_on_standard_output_and_in_a_file(tmp_path):
    outcome = run(list(python_command()) + ["--new-key", "-"], tmp_path)
    assert outcome.status == 0 and outcome.errors == ""
    assert ciphora.parse_key(outcome.output.decode().rstrip("\n")) and len(outcome.output) == 16
    assert run(list(python_command()) + ["--new-key", "made.key"], tmp_path).status == 0
    assert stat.S_IMODE((tmp_path / "made.key").stat().st_mode) == 0o600
    assert (tmp_path / "made.key").read_bytes() != outcome.output


@pytest.mark.parametrize("option", ["-i", "-f", "--keep", "-r", "-S", "--log"])
def test_what_only_the_program_does_is_refused(tmp_path, option):
    arguments = ["-e", option] + (["x"] if option in ("-S", "--log") else []) + ["letter.txt"]
    outcome = run(list(python_command()) + arguments, tmp_path)
    assert outcome.status == 64
    assert outcome.errors == f"ciphora: {option} is the ciphora program's; python -m ciphora does not have it " \
                             "(see ciphora --help)\n"


def test_help_and_version(tmp_path):
    helped = run(list(python_command()) + ["--help"], tmp_path)
    assert helped.status == 0 and helped.output.startswith(b"Usage: python -m ciphora -e")
    version = run(list(python_command()) + ["-V"], tmp_path)
    assert version.status == 0 and version.output.startswith(f"ciphora {ciphora.__version__}".encode())


@pytest.mark.parametrize("action, name", [("-e", "large.txt"), ("-d", "large.cph")])
@pytest.mark.parametrize("through_fifo", [False, True], ids=["standard output", "-o FIFO"])
def test_a_reader_that_stops_early_ends_the_run_quietly(native, tmp_path, action, name, through_fifo):
    folder = _folder(tmp_path / "files")
    ciphora.encipher_file(KEY_TEXT, folder / "large.txt", folder / "large.cph")
    fifo = folder / "pipe"
    os.mkfifo(fifo)
    for command in ([str(native)], list(python_command())):
        output = ["-o", str(fifo)] if through_fifo else []
        process = subprocess.Popen(command + [action, "-k", "key", name] + output, cwd=folder,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        with (open(fifo, "rb") if through_fifo else process.stdout) as reader:
            assert reader.read(10)
        errors = process.stderr.read()
        process.stderr.close()
        process.stdout.close()
        assert process.wait(timeout=60) == -signal.SIGPIPE
        assert errors == b""


def test_an_output_written_in_place_that_fails_says_it_is_incomplete(native, tmp_path):
    if not os.path.exists("/dev/full"):
        pytest.skip("no /dev/full")
    for command in ([str(native)], list(python_command())):
        folder = _folder(tmp_path / command[-1].replace("/", "_"))
        outcome = run(command + ["-e", "-k", "key", "-o", "/dev/full", "large.txt"], folder)
        assert outcome.status == 73
        assert outcome.errors == "ciphora: cannot write /dev/full: No space left on device; the output is incomplete\n"
