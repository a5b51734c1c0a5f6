"""The ciphora program that a wheel of the package carries, for
``python -m ciphora`` to run: the one the project's CMake built in the build
folder (see libciphora.build_folder), as ``main/ciphora`` there, copied into
the package as ``ciphora/_program/ciphora``, executable.

With CIPHORA_PACKAGE_PROGRAM=0 the package carries none, as in the Debian
package python3-ciphora, which depends on the package ciphora for it.
"""
import os
import shutil
from pathlib import Path
from typing import List

from . import libciphora

TARGET = "ciphora"
NAME = "ciphora.exe" if os.name == "nt" else "ciphora"
# Where the package keeps it, beside its modules; __main__.py looks there.
FOLDER = "_program"


def carried() -> bool:
    chosen = os.environ.get("CIPHORA_PACKAGE_PROGRAM", "1")
    if chosen not in ("0", "1"):
        raise RuntimeError(f"CIPHORA_PACKAGE_PROGRAM is {chosen!r}: say 1 (carry the program) or 0")
    return chosen == "1"


def built(root: Path) -> Path:
    """The program as the CMake build made it."""
    return libciphora.build_folder(root) / "main" / NAME


def targets() -> List[str]:
    """What CMake builds for the package besides the library."""
    return [TARGET] if carried() else []


def place(package: Path) -> Path:
    """Where the package folder given keeps the program."""
    return package / FOLDER / NAME


def copy(root: Path, target: Path) -> None:
    """Copies the built program to target, executable by all."""
    source = built(root)
    if not source.is_file():
        raise RuntimeError(f"no ciphora program at {source} to put into the package: build the target "
                           f"{TARGET} there, or set CIPHORA_PACKAGE_PROGRAM=0 to leave it out")
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(source, target)
    target.chmod(0o755)
