"""What the tests of the package share: the native ciphora program to compare
with, a key, and ways to run both command lines.

The native program is CIPHORA_PROGRAM, else build/main/ciphora of this
source tree; the package is the one Python imports (tests/run.sh installs it
into a fresh virtual environment first)."""
import os
import random
import subprocess
import sys
from pathlib import Path
from typing import Dict, Optional, Sequence

import pytest

import ciphora

ROOT = Path(__file__).resolve().parents[2]
KEY_TEXT = "117032209004188"
# The sample of scripts/run.sh and the bench's sample sentence.
SAMPLES = [
    b"The quick brown fox jumps over the lazy dog.\r\nEvery byte becomes a three-digit code.\r\n",
    b"The quick brown fox jumps over the lazy dog",
]


def random_bytes(size: int, seed: int) -> bytes:
    return random.Random(seed).randbytes(size)


@pytest.fixture(scope="session")
def native() -> Path:
    named = os.environ.get("CIPHORA_PROGRAM")
    program = Path(named).resolve() if named else ROOT / "build" / "main" / "ciphora"
    if not program.is_file():
        if named:
            pytest.fail(f"CIPHORA_PROGRAM names no program: {program}")
        pytest.skip("no native ciphora to compare with (set CIPHORA_PROGRAM)")
    return program


@pytest.fixture
def key() -> ciphora.Key:
    return ciphora.parse_key(KEY_TEXT)


@pytest.fixture
def key_file(tmp_path: Path) -> Path:
    path = tmp_path / "key"
    path.write_text(KEY_TEXT + "\n")
    path.chmod(0o600)
    return path


class Outcome:
    def __init__(self, completed: subprocess.CompletedProcess) -> None:
        self.status = completed.returncode
        self.output = completed.stdout
        self.errors = completed.stderr.decode("utf-8", "replace")

    def __repr__(self) -> str:
        return f"status {self.status}, errors {self.errors!r}, output {self.output[:200]!r}"


def run(command: Sequence[str], cwd: Path, stdin: Optional[bytes] = None,
        env: Optional[Dict[str, str]] = None) -> Outcome:
    """Runs a command without a terminal: standard input from stdin (or
    nothing), in its own session, so that no key can be asked for."""
    environment = {name: value for name, value in os.environ.items() if name != "CIPHORA_KEY"}
    environment.update(env or {})
    completed = subprocess.run(list(command), cwd=cwd, input=stdin if stdin is not None else b"",
                               capture_output=True, env=environment, start_new_session=True, timeout=300)
    return Outcome(completed)


def python_command() -> Sequence[str]:
    return [sys.executable, "-m", "ciphora"]
