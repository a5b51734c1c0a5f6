"""Checks the files python3-ciphora is made of, unpacked from the wheel pip
made of the package: the package and its extension, its LICENSE, no copy of
the program, since the Debian package depends on the package ciphora for it,
and no wheel left beside them, since its extension imports only where
libciphora1 is installed.

    python3 debian_files.py FOLDER
"""
from pathlib import Path
import sys


def findings(folder: Path):
    found = [f"{folder} holds the wheel {wheel.name}" for wheel in folder.parent.glob("*/*.whl")]
    found += [f"{folder} lacks {name}" for name in ("ciphora/__init__.py", "ciphora/__main__.py")
              if not (folder / name).is_file()]
    if not any(folder.glob("ciphora/_ciphora.*.so")):
        found.append(f"{folder} lacks the extension")
    if (folder / "ciphora" / "_program").exists():
        found.append(f"{folder} carries ciphora/_program; python3-ciphora takes the program of the package ciphora")
    if not any(folder.glob("ciphora-*.dist-info/LICENSE")):
        found.append(f"{folder} lacks its LICENSE in its dist-info")
    return found


if __name__ == "__main__":
    said = findings(Path(sys.argv[1]))
    for finding in said:
        print(finding, file=sys.stderr)
    sys.exit(1 if said else 0)
