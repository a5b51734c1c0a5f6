"""libciphora of this source tree, for the extension to link: built with the
project's CMake when needed, into the build folder named by CIPHORA_BUILD_DIR,
else the folder ``build`` that ``cmake --preset release`` configured, else a
folder ``build-python`` of the library and the program alone.

The extension links the static library by default, so that a virtual
environment needs no library path; with CIPHORA_LINK=shared it links
libciphora.so.1, as the Debian package python3-ciphora does. With
CIPHORA_BUILD_LIBRARY=0 the library is taken as it is in the build folder,
for a CMake build that made it already (and the program the package
carries, see program.py).

setuptools' own build files go into the build folder too, apart for each way
of linking, so that builds of both ways may run at once.
"""
import os
import re
import subprocess
from pathlib import Path
from typing import Sequence

STATIC = "static"
SHARED = "shared"


def version(root: Path) -> str:
    """The project's version, set once in its CMakeLists.txt."""
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*Ciphora\s+VERSION\s+([0-9.]+)", text)
    if not found:
        raise RuntimeError(f"no project version in {root / 'CMakeLists.txt'}")
    return found.group(1)


def linking() -> str:
    chosen = os.environ.get("CIPHORA_LINK", STATIC)
    if chosen not in (STATIC, SHARED):
        raise RuntimeError(f"CIPHORA_LINK is {chosen!r}: say {STATIC} or {SHARED}")
    return chosen


def build_folder(root: Path) -> Path:
    named = os.environ.get("CIPHORA_BUILD_DIR")
    if named:
        return Path(named).resolve()
    if (root / "build" / "CMakeCache.txt").exists():
        return root / "build"
    return root / "build-python"


def _target() -> str:
    return "ciphora_static" if linking() == STATIC else "ciphora_shared"


def setuptools_folder(root: Path) -> Path:
    """Where setuptools builds, and keeps the package's metadata."""
    folder = build_folder(root) / "python" / linking()
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def build(root: Path, also: Sequence[str] = ()) -> None:
    """Builds the library the extension links, and the targets named in
    `also`, configuring a folder of the library alone where none is
    configured yet."""
    if os.environ.get("CIPHORA_BUILD_LIBRARY") == "0":
        return
    folder = build_folder(root)
    if not (folder / "CMakeCache.txt").exists():
        subprocess.run(["cmake", "-S", str(root), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release",
                        "-DCIPHORA_BUILD_TESTS=OFF", "-DCIPHORA_BUILD_BENCH=OFF", "-DCIPHORA_BUILD_BENCHMARKS=OFF"],
                       check=True)
    subprocess.run(["cmake", "--build", str(folder), "--target", _target(), *also, "-j", str(os.cpu_count() or 1)],
                   check=True)


def extension_arguments(root: Path) -> dict:
    """What setuptools' Extension needs to compile against the header and to
    link the library."""
    library = build_folder(root) / "library"
    arguments = {
        "include_dirs": [str(root / "include")],
        "define_macros": [("Py_LIMITED_API", "0x03090000"), ("CIPHORA_PACKAGE_VERSION", f'"{version(root)}"')],
        "py_limited_api": True,
    }
    if linking() == SHARED:
        arguments.update(library_dirs=[str(library)], libraries=["ciphora"])
    else:
        # The library is C++ inside; its names stay inside the extension.
        arguments.update(extra_objects=[str(library / "libciphora.a")], libraries=["stdc++", "m"],
                         extra_link_args=["-pthread", "-Wl,--exclude-libs,ALL"])
    return arguments
