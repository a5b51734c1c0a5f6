#!/usr/bin/env bash
# The formatter and the linter over the whole code: fails on a file that
# clang-format would change, and on any clang-tidy finding (.clang-tidy says
# which checks, and why some are left out) in every translation unit: the
# Release build's, the fuzz targets', the Windows build's and the ARM64
# kernel; on anything pyflakes finds in the Python code; and on a folder or
# an include that docs/architecture.md's table of rooms does not allow.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Debian's clang-format and clang-tidy, of the same version as its clang, and
# Debian's pyflakes.
scripts/install-deps.sh clang clang-format clang-tidy g++-mingw-w64-x86-64-posix python3-pyflakes

echo "== clang-format"
git ls-files '*.cpp' '*.h' python/src/_ciphora.c | xargs clang-format --dry-run -Werror

echo "== rooms and arrows"
# Every folder has its row in docs/architecture.md's table of rooms, and
# every include lands in a room its row allows: arrows point down only.
python3 scripts/check-rooms.py

echo "== pyflakes"
git ls-files '*.py' | xargs /usr/bin/python3 -m pyflakes

echo "== clang-tidy"
export WINEDEBUG=-all WINEPREFIX="$root/build-windows/wine"
cmake --preset release >/dev/null
run-clang-tidy -quiet -j "$(nproc)" -p build \
  "^$root/(text|cipher|support|pass|library|options|legacy|testbench|programs|benchmarks|tests)/"

cmake --preset fuzz -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -quiet -j "$(nproc)" -p build-fuzz "^$root/fuzz/"

# The Windows sources, checked as clang would compile them for mingw-w64.
cmake --preset windows -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mingw_cxx=$(echo /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++)
run-clang-tidy -quiet -j "$(nproc)" -p build-windows -extra-arg=--target=x86_64-w64-mingw32 \
  "-extra-arg=-isystem$mingw_cxx" "-extra-arg=-isystem$mingw_cxx/x86_64-w64-mingw32" \
  "-extra-arg=-isystem$mingw_cxx/backward" "^$root/(support|legacy|tests)/.*_windows\.cpp"

# The NEON kernel, checked as clang would compile it for ARM64.
source scripts/architectures.sh
scripts/install-deps.sh "$(cross_compiler arm64)"
unpack_target_openssl arm64
cmake --preset arm64 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -quiet -j "$(nproc)" -p build-arm64 -extra-arg=--target=aarch64-linux-gnu "^$root/cipher/kernels/NeonKernel\.cpp"
echo "lint: no findings"
