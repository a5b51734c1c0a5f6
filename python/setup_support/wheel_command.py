"""A bdist_wheel command for where the wheel package is missing.

The setuptools that Python's venv and Debian bring (65 and 66) make wheels,
and even their metadata, through the bdist_wheel command of the separate
wheel package, which a fresh virtual environment does not have and which,
without the network, cannot be had. This command makes the wheel of this
package (its modules and its extension, no scripts or data) with the
standard library alone; setup.py uses it only when wheel cannot be imported.
"""
import base64
import hashlib
import os
import shutil
import sysconfig
import zipfile
from pathlib import Path

from setuptools import Command

# Metadata of an egg that a wheel does not carry.
_EGG_ONLY = {"PKG-INFO", "requires.txt", "SOURCES.txt", "not-zip-safe", "dependency_links.txt"}


def _record_hash(data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return "sha256=" + digest.decode("ascii")


class bdist_wheel(Command):  # noqa: N801 - the command's name is its class's
    description = "create a wheel distribution (without the wheel package)"
    user_options = [
        ("dist-dir=", "d", "directory to put the wheel in"),
        ("py-limited-api=", None, "the oldest Python of the stable ABI the extension uses (cp39)"),
    ]

    def initialize_options(self):
        self.dist_dir = None
        self.py_limited_api = None

    def finalize_options(self):
        self.dist_dir = self.dist_dir or "dist"

    def _tag(self) -> str:
        platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
        if self.py_limited_api:
            return f"{self.py_limited_api}-abi3-{platform}"
        interpreter = f"cp{sysconfig.get_config_var('py_version_nodot')}"
        return f"{interpreter}-{interpreter}-{platform}"

    def _dist_info_name(self) -> str:
        name = self.distribution.get_name().replace("-", "_")
        return f"{name}-{self.distribution.get_version()}"

    def egg2dist(self, egg_info: str, dist_info: str) -> None:
        """Turns the egg's metadata folder into the wheel's, as setuptools'
        dist_info command asks of bdist_wheel."""
        egg, dist = Path(egg_info), Path(dist_info)
        if dist.exists():
            shutil.rmtree(dist)
        dist.mkdir(parents=True)
        for item in egg.iterdir():
            if item.name not in _EGG_ONLY and item.is_file():
                shutil.copy2(item, dist / item.name)
        shutil.copy2(egg / "PKG-INFO", dist / "METADATA")
        shutil.rmtree(egg)

    def run(self):
        self.run_command("build")
        built = Path(self.get_finalized_command("build").build_lib)
        egg_info = self.get_finalized_command("egg_info")
        self.run_command("egg_info")

        base = self._dist_info_name()
        tag = self._tag()
        dist_info = Path(self.get_finalized_command("build").build_base) / f"{base}.dist-info"
        self.egg2dist(egg_info.egg_info, str(dist_info))
        (dist_info / "WHEEL").write_text(
            f"Wheel-Version: 1.0\nGenerator: ciphora setup_support\nRoot-Is-Purelib: false\nTag: {tag}\n",
            encoding="utf-8")

        os.makedirs(self.dist_dir, exist_ok=True)
        wheel_path = Path(self.dist_dir) / f"{base}-{tag}.whl"
        records = []
        with zipfile.ZipFile(wheel_path, "w", zipfile.ZIP_DEFLATED) as wheel:
            files = [(path, path.relative_to(built).as_posix()) for path in sorted(built.rglob("*")) if path.is_file()]
            files += [(path, f"{dist_info.name}/{path.name}") for path in sorted(dist_info.iterdir())]
            for path, name in files:
                data = path.read_bytes()
                entry = zipfile.ZipInfo.from_file(path, name)
                entry.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(entry, data)
                records.append(f"{name},{_record_hash(data)},{len(data)}")
            records.append(f"{dist_info.name}/RECORD,,")
            wheel.writestr(f"{dist_info.name}/RECORD", "\n".join(records) + "\n")
        shutil.rmtree(dist_info)
