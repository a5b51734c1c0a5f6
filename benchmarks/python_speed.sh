#!/usr/bin/env bash
# The Python package's speed and memory beside the C library's
# (benchmarks/python_speed.py): installs the package into a fresh virtual
# environment of Debian's python3, as its users do, and measures it there,
# with its large file in /dev/shm. The table goes to standard output, every
# sample to standard error.
#
#   benchmarks/python_speed.sh [RUNS [LARGE_FILE_MIB]]
#   benchmarks/python_speed.sh 9 1024
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
large=${2:-1024}
build="$root/build"

"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$build" -j "$(nproc)" --target cipher_benchmarks ciphora_static >/dev/null

work=$(mktemp -d /dev/shm/ciphora-python.XXXXXX)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m venv "$work/venv"
CIPHORA_BUILD_DIR=$build PIP_NO_CACHE_DIR=1 "$work/venv/bin/pip" install --quiet --no-index --no-build-isolation \
  "$root/python"
"$work/venv/bin/python" "$root/benchmarks/python_speed.py" --c-benchmarks "$build/benchmarks/cipher_benchmarks" \
  --work "$work" --runs "$runs" --large-mib "$large"
