"""The extension ciphora._ciphora over libciphora of this source tree
(setup_support/libciphora.py says where it comes from and how it is linked),
on the stable ABI of Python 3.9 and later, and the ciphora program of the
same build, which python -m ciphora runs (setup_support/program.py). The
version is the project's."""
import importlib.util
import shutil
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build import build
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from setup_support import libciphora, program  # noqa: E402

ROOT = HERE.parent


class FreshBuild(build):
    """Starts afresh, so that nothing of an earlier build slips into a wheel."""

    def run(self):
        shutil.rmtree(self.build_lib, ignore_errors=True)
        super().run()


class BuildWithLibrary(build_ext):
    """Builds libciphora and the program first, with the project's CMake;
    the extension links the one, the package carries the other. A build in
    place (an editable install) carries no program: python -m ciphora then
    runs the one on PATH."""

    def run(self):
        libciphora.build(ROOT, program.targets())
        super().run()
        for copy in self._program():
            program.copy(ROOT, copy)

    def _program(self):
        return [] if self.inplace or not program.carried() else [program.place(Path(self.build_lib) / "ciphora")]

    def get_outputs(self):
        return super().get_outputs() + [str(copy) for copy in self._program()]


commands = {"build": FreshBuild, "build_ext": BuildWithLibrary}
if importlib.util.find_spec("wheel") is None:
    from setup_support.wheel_command import bdist_wheel

    commands["bdist_wheel"] = bdist_wheel

setup(
    version=libciphora.version(ROOT),
    ext_modules=[Extension("ciphora._ciphora", ["src/_ciphora.c"], **libciphora.extension_arguments(ROOT))],
    cmdclass=commands,
    options={
        "build": {"build_base": str(libciphora.setuptools_folder(ROOT))},
        "egg_info": {"egg_base": str(libciphora.setuptools_folder(ROOT))},
        "bdist_wheel": {"py_limited_api": "cp39"},
    },
)
