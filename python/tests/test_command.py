"""python -m ciphora runs the ciphora program: the copy the package carries,
else the one on PATH, with the same arguments, standard streams and exit
status; without one it says so in one line and ends with 127."""
import os
import pty
import shutil
import signal
import stat
import subprocess
from pathlib import Path

import pytest

import ciphora
from ciphora.__main__ import carried_program
from conftest import KEY_TEXT, random_bytes, run, python_command
from test_cipher import LETTER, LETTER_CIPHER

KEY = KEY_TEXT + "\n"
NOT_FOUND = ("ciphora: the ciphora program was not found, neither in this package nor on PATH; "
             "install it (on Debian: apt install ciphora) or put it on PATH\n")


def _folder(where: Path) -> Path:
    """The files the command lines below work on."""
    where.mkdir()
    files = {
        "key": KEY, "bad.key": "12345\n",
        "letter.txt": LETTER, "letter.cph": LETTER_CIPHER,
        "large.txt": random_bytes(3_000_000, 31),
        "junk.txt": b"Dear Bob, no code here",
    }
    for name, content in files.items():
        path = where / name
        path.write_bytes(content.encode() if isinstance(content, str) else content)
        path.chmod(0o600)
    return where


def _state(folder: Path):
    """The files of a folder: name, permission bits and content."""
    return {str(path.relative_to(folder)): (stat.S_IMODE(path.stat().st_mode), path.read_bytes())
            for path in sorted(folder.rglob("*")) if path.is_file()}


def _program_on_path(folder: Path, content: bytes, mode: int = 0o755) -> Path:
    """A file named ciphora in a folder of its own, for PATH to name."""
    folder.mkdir()
    program = folder / "ciphora"
    program.write_bytes(content)
    program.chmod(mode)
    return folder


def _shell_script(text: str) -> bytes:
    """A program in sh; the commands it names, by their paths, as PATH in the
    tests names a folder of the test's own."""
    return ("#!/bin/sh\n" + text + "\n").format(**{name: shutil.which(name) for name in ("cat", "grep")}).encode()


# Prints each argument with a NUL after it, copies standard input to standard
# error and ends with a status of its own.
ECHO = _shell_script("for argument; do printf '%s\\0' \"$argument\"; done\n{cat} >&2\nexit 42")


@pytest.fixture
def bare_package(tmp_path) -> Path:
    """A folder for PYTHONPATH holding the installed package without the
    program it carries, so that python -m ciphora must look on PATH."""
    site = tmp_path / "bare-site"
    shutil.copytree(Path(ciphora.__file__).parent, site / "ciphora",
                    ignore=shutil.ignore_patterns("_program", "__pycache__"))
    assert not (site / "ciphora" / "_program").exists()
    return site


def test_the_package_carries_the_program_of_this_build(native):
    carried = carried_program()
    assert carried.is_file()
    assert stat.S_IMODE(carried.stat().st_mode) == 0o755
    assert carried.read_bytes() == native.read_bytes()


# Command lines, with the file given on standard input, the environment and
# the status the program ends with.
CASES = [
    (["--version"], None, {}, 0),
    (["--help"], None, {}, 0),
    (["-e", "-k", "key", "letter.txt"], None, {}, 0),
    (["-e", "-k", "key", "-o", "out.cph", "large.txt"], None, {}, 0),
    (["-e", "-k", "key"], "large.txt", {}, 0),
    (["-d", "-k", "key", "-"], "letter.cph", {}, 0),
    (["-d", "letter.cph"], None, {"CIPHORA_KEY": KEY_TEXT}, 0),
    (["-e", "-k", "-", "-o", "out.cph", "letter.txt"], "key", {}, 0),
    (["-t", "-k", "key", "letter.cph"], None, {}, 0),
    (["-t", "letter.cph", "junk.txt"], None, {}, 65),
    (["-d", "-k", "key", "junk.txt"], None, {}, 65),
    (["-e", "-k", "key", "missing.txt"], None, {}, 66),
    (["-e", "-k", "bad.key", "letter.txt"], None, {}, 64),
    (["-e", "-k", "missing.key", "letter.txt"], None, {}, 64),
    (["-e", "-d"], None, {}, 64),
    (["-z"], None, {}, 64),
]


@pytest.mark.parametrize("arguments, standard_input, environment, status", CASES,
                         ids=[" ".join(case[0]) for case in CASES])
def test_the_same_as_the_program(native, tmp_path, arguments, standard_input, environment, status):
    outcomes, states = [], []
    for name, command in (("native", [str(native)]), ("python", list(python_command()))):
        folder = _folder(tmp_path / name)
        stdin = (folder / standard_input).read_bytes() if standard_input else None
        outcomes.append(run(command + arguments, folder, stdin=stdin, env=environment))
        states.append(_state(folder))
    program, package = outcomes
    assert program.status == status, program
    assert (package.status, package.output, package.errors) == (program.status, program.output, program.errors)
    assert states[1] == states[0]


def test_what_it_enciphers_is_the_programs_cipher_text(tmp_path):
    folder = _folder(tmp_path / "files")
    outcome = run(list(python_command()) + ["-e", "-k", "key", "-o", "letter.out", "letter.txt"], folder)
    assert (outcome.status, outcome.errors) == (0, "")
    assert (folder / "letter.out").read_bytes() == LETTER_CIPHER
    back = run(list(python_command()) + ["-d", "-k", "key"], folder, stdin=LETTER_CIPHER)
    assert (back.status, back.output) == (0, LETTER)


def test_the_carried_program_comes_before_the_one_on_path(native, tmp_path):
    path = _program_on_path(tmp_path / "bin", ECHO)
    outcome = run(list(python_command()) + ["--version"], tmp_path, env={"PATH": str(path)})
    assert (outcome.status, outcome.output) == (0, run([str(native), "--version"], tmp_path).output)


# Arguments as a shell may pass them: empty, with blanks and line breaks,
# beginning with "-", and bytes that are no UTF-8.
ARGUMENTS = ["", "two words", "line\nbreak", "-k", "--output=x", "Grüße", os.fsdecode(b"\xff\xfe")]


def test_arguments_streams_and_status_reach_the_program_on_path(tmp_path, bare_package):
    path = _program_on_path(tmp_path / "bin", ECHO)
    outcome = run(list(python_command()) + ARGUMENTS, tmp_path, stdin=b"from standard input\n\x00\xff",
                  env={"PATH": str(path), "PYTHONPATH": str(bare_package)})
    assert outcome.status == 42
    assert outcome.output == b"".join(os.fsencode(argument) + b"\0" for argument in ARGUMENTS)
    assert outcome.errors == "from standard input\n\x00\ufffd"


def test_the_real_program_on_path_runs(native, tmp_path, bare_package):
    path = tmp_path / "bin"
    path.mkdir()
    (path / "ciphora").symlink_to(native)
    folder = _folder(tmp_path / "files")
    outcome = run(list(python_command()) + ["-e", "-k", "key", "letter.txt"], folder,
                  env={"PATH": str(path), "PYTHONPATH": str(bare_package)})
    assert (outcome.status, outcome.output, outcome.errors) == (0, LETTER_CIPHER, "")


@pytest.mark.parametrize("on_path", ["nothing", "a file that is not executable", "a folder"])
def test_without_a_program_it_says_so_and_ends_with_127(tmp_path, bare_package, on_path):
    path = tmp_path / "bin"
    if on_path == "a file that is not executable":
        _program_on_path(path, ECHO, mode=0o644)
    elif on_path == "a folder":
        (path / "ciphora").mkdir(parents=True)
    else:
        path.mkdir()
    for search in (str(path), ""):
        outcome = run(list(python_command()) + ["--version"], tmp_path,
                      env={"PATH": search, "PYTHONPATH": str(bare_package)})
        assert (outcome.status, outcome.output, outcome.errors) == (127, b"", NOT_FOUND)


def test_a_program_that_cannot_run_is_said_and_ends_with_126(tmp_path, bare_package):
    path = _program_on_path(tmp_path / "bin", b"\x7fELF but no program\n")
    outcome = run(list(python_command()) + ["--version"], tmp_path,
                  env={"PATH": str(path), "PYTHONPATH": str(bare_package)})
    assert (outcome.status, outcome.output) == (126, b"")
    assert outcome.errors == f"ciphora: cannot run {path / 'ciphora'}: Exec format error\n"


def test_the_program_starts_with_the_signals_a_shell_gives(tmp_path, bare_package):
    # Python ignores SIGPIPE and SIGXFSZ; an ignored signal stays ignored
    # across exec unless python -m ciphora gives it back.
    if not Path("/proc/self/status").exists():
        pytest.skip("no /proc/self/status")
    path = _program_on_path(tmp_path / "bin", _shell_script("exec {grep} '^SigIgn:' /proc/self/status"))
    outcome = run(list(python_command()), tmp_path, env={"PATH": str(path), "PYTHONPATH": str(bare_package)})
    assert outcome.status == 0, outcome
    ignored = int(outcome.output.split()[1], 16)
    for number in (signal.SIGPIPE, signal.SIGXFSZ):
        assert not ignored & (1 << (number - 1)), f"{signal.Signals(number).name} is ignored"


def test_a_reader_that_stops_early_ends_the_program_as_it_ends_it_run_directly(native, tmp_path):
    folder = _folder(tmp_path / "files")
    for command in ([str(native)], list(python_command())):
        process = subprocess.Popen(command + ["-e", "-k", "key", "large.txt"], cwd=folder,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        assert process.stdout.read(10)
        process.stdout.close()
        errors = process.stderr.read()
        process.stderr.close()
        assert (process.wait(timeout=60), errors) == (-signal.SIGPIPE, b"")


def _on_a_terminal(command, folder: Path, typed: bytes):
    """Runs a command on a new terminal of its own, typing `typed` after its
    prompt; its exit status and all it showed there."""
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
        while not shown.endswith(b": "):
            shown += os.read(terminal, 1024)
        os.write(terminal, typed + b"\n")
        shown += b"<typed>"
        while True:
            shown += os.read(terminal, 1024)
    except OSError:
        pass  # the terminal closes with the program
    finally:
        os.close(terminal)
    return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]), shown


def test_the_program_asks_for_the_key_on_the_terminal(native, tmp_path):
    outcomes = []
    for name, command in (("native", [str(native)]), ("python", list(python_command()))):
        folder = _folder(tmp_path / name)
        outcomes.append(_on_a_terminal(command + ["-d", "letter.cph"], folder, KEY_TEXT.encode()))
    assert outcomes[1] == outcomes[0]
    status, shown = outcomes[0]
    assert status == 0 and shown.startswith(b"Key: ")
    assert shown.endswith(LETTER.replace(b"\r\n", b"\r\r\n"))
