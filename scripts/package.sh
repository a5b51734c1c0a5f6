#!/usr/bin/env bash
# Builds the packages of this version:
#
#   scripts/package.sh            Debian packages ciphora, ciphora-bench, libciphora1, libciphora-dev and
#                                 python3-ciphora, and a wheel of the Python package, in build/packages/
#   scripts/package.sh --windows  ciphora-<version>-windows-x86_64.zip (ciphora.exe, README, LICENSE),
#                                 in build-windows/packages/
#   scripts/package.sh --arm64    Debian package ciphora_<version>_arm64.deb, cross-built,
#                                 in build-arm64/packages/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} == --windows ]]; then
  "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix
  cmake --preset windows -S "$root" >/dev/null
  build="$root/build-windows"
  cmake --build "$build" -j "$(nproc)" --target ciphora
elif [[ ${1:-} == --arm64 ]]; then
  "$root/scripts/install-deps.sh" g++-aarch64-linux-gnu
  cmake --preset arm64 -S "$root" >/dev/null
  build="$root/build-arm64"
  cmake --build "$build" -j "$(nproc)" --target ciphora ciphora_package_files
else
  "$root/scripts/install-deps.sh"
  cmake --preset release -S "$root" >/dev/null
  build="$root/build"
  cmake --build "$build" -j "$(nproc)" --target ciphora ciphora-bench ciphora_shared ciphora_static ciphora_package_files \
    ciphora_python_wheel
fi
(cd "$build" && cpack)
if [[ -z ${1:-} ]]; then
  # The wheel for pip, its extension holding the library (no network: the
  # setuptools, wheel and pip of Debian's python3).
  CIPHORA_BUILD_DIR=$build PIP_NO_CACHE_DIR=1 /usr/bin/python3 -m pip wheel --quiet --no-index --no-build-isolation \
    --no-deps -w "$build/packages" "$root/python"
fi
ls -l "$build"/packages/*.{deb,zip,whl} 2>/dev/null || true
