#!/usr/bin/env bash
# Installs the package into a fresh virtual environment of Debian's python3,
# as its users do (pip, no index, no build isolation: nothing from the
# network), against the libciphora of the build given, and runs its tests
# there with Debian's pytest, against the native program of that build.
# The first python3 on PATH, when it is another, installs it too.
#
#   InVirtualEnvironment.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CIPHORA_BUILD_DIR=$build PIP_NO_CACHE_DIR=1 PYTHONDONTWRITEBYTECODE=1

install() {
  "$1" -m venv "$2"
  "$2/bin/pip" install --quiet --no-index --no-build-isolation "$source/python"
}

install "$python" "$work/venv"
site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')

other=$(command -v python3 || true)
if [[ -n $other && $(realpath "$other") != $(realpath "$python") ]]; then
  install "$other" "$work/other"
  "$work/other/bin/python" -c 'import ciphora; assert ciphora.decipher("117032209004188", ciphora.encipher("117032209004188", b"x")) == b"x"'
fi

cd "$work"
CIPHORA_PROGRAM=$build/main/ciphora PYTHONPATH=$site "$python" -m pytest -q -p no:cacheprovider "$source/python/tests"
