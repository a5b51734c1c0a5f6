"""Checks the wheel that python3-ciphora is made of: the package and its
extension, its LICENSE, and no copy of the program, since the Debian package
depends on the package ciphora for it.

    python3 debian_wheel.py WHEEL_DIR
"""
import sys
import zipfile
from pathlib import Path


def findings(folder: Path):
    wheels = sorted(folder.glob("*.whl"))
    if len(wheels) != 1:
        return [f"{folder}: {len(wheels)} wheels where one was expected"]
    names = zipfile.ZipFile(wheels[0]).namelist()
    found = [f"{wheels[0].name} lacks {name}" for name in ("ciphora/__init__.py", "ciphora/__main__.py")
             if name not in names]
    if not any(name.startswith("ciphora/_ciphora.") and name.endswith(".so") for name in names):
        found.append(f"{wheels[0].name} lacks the extension")
    found += [f"{wheels[0].name} carries {name}; python3-ciphora takes the program of the package ciphora"
              for name in names if name.startswith("ciphora/_program/")]
    if not any(name.endswith(".dist-info/LICENSE") for name in names):
        found.append(f"{wheels[0].name} lacks its LICENSE in its dist-info")
    return found


if __name__ == "__main__":
    said = findings(Path(sys.argv[1]))
    for finding in said:
        print(finding, file=sys.stderr)
    sys.exit(1 if said else 0)
