"""python -m ciphora: runs the ciphora program with the same arguments,
standard streams and exit status (python -m ciphora --help is its help).

The program is the copy this package carries (a wheel's, in _program/),
else the ciphora on PATH (Debian's python3-ciphora depends on the package
ciphora instead of carrying a copy)."""
import os
import shutil
import signal
import subprocess
import sys
from pathlib import Path
from typing import List, Optional

NAME = "ciphora.exe" if os.name == "nt" else "ciphora"
# What a shell says of a command it cannot find, and of one it finds but
# cannot run.
NOT_FOUND = 127
CANNOT_RUN = 126
NOT_FOUND_MESSAGE = ("ciphora: the ciphora program was not found, neither in this package nor on PATH; "
                     "install it (on Debian: apt install ciphora) or put it on PATH\n")


def carried_program() -> Path:
    return Path(__file__).resolve().parent / "_program" / NAME


def find_program() -> Optional[str]:
    carried = carried_program()
    if carried.is_file() and os.access(carried, os.X_OK):
        return str(carried)
    return shutil.which("ciphora")


def _say(message: str) -> None:
    if sys.stderr is not None:
        sys.stderr.write(message)
        sys.stderr.flush()


def main(arguments: List[str]) -> int:
    program = find_program()
    if program is None:
        _say(NOT_FOUND_MESSAGE)
        return NOT_FOUND
    try:
        if os.name == "nt":
            # Ctrl+C reaches the program too, which ends as it ends; this
            # process waits for it and gives its status. Windows' statuses
            # are 32 bits unsigned; sys.exit takes them signed.
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            status = subprocess.run([program] + arguments).returncode
            return status - (1 << 32) if status >= 1 << 31 else status
        # Python ignores SIGPIPE and SIGXFSZ, and an ignored signal stays
        # ignored across exec: the program gets them back as a shell gives
        # them, so that a reader that stops early ends it as it ends cat.
        for name in ("SIGPIPE", "SIGXFSZ"):
            signal.signal(getattr(signal, name), signal.SIG_DFL)
        os.execv(program, [program] + arguments)
    except OSError as error:
        _say(f"ciphora: cannot run {program}: {error.strerror}\n")
        return CANNOT_RUN


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
