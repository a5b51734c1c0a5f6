#!/usr/bin/env bash
# Builds the packages of this version:
#
#   scripts/package.sh              Debian packages ciphora, ciphora-bench, libciphora1, libciphora-dev and
#                                   python3-ciphora, and a wheel of the Python package, in build/packages/
#   scripts/package.sh --windows    ciphora-<version>-windows-x86_64.zip (ciphora.exe, README, LICENSE),
#                                   in build-windows/packages/
#   scripts/package.sh --arch NAME  Debian packages ciphora, libciphora1 and libciphora-dev for the Debian
#                                   architecture NAME (arm64, armhf, i386 or s390x), cross-built,
#                                   in build-NAME/packages/
#   scripts/package.sh --arm64      the same as --arch arm64
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/scripts/architectures.sh"

case ${1:-} in
  --windows)
    "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix
    cmake --preset windows -S "$root" >/dev/null
    build="$root/build-windows"
    cmake --build "$build" -j "$(nproc)" --target ciphora
    ;;
  --arch | --arm64)
    architecture_option "$@"
    "$root/scripts/install-deps.sh" "$compiler"
    unpack_target_openssl "$architecture"
    cmake --preset "$architecture" -S "$root" >/dev/null
    build="$root/build-$architecture"
    cmake --build "$build" -j "$(nproc)" --target ciphora ciphora_shared ciphora_static ciphora_package_files
    ;;
  *)
    "$root/scripts/install-deps.sh"
    cmake --preset release -S "$root" >/dev/null
    build="$root/build"
    cmake --build "$build" -j "$(nproc)" --target ciphora ciphora-bench ciphora_shared ciphora_static ciphora_package_files \
      ciphora_python_files
    ;;
esac
(cd "$build" && cpack)
if [[ -z ${1:-} ]]; then
  # The wheel for pip, its extension holding the library, and the program of
  # this build inside it for python -m ciphora to run (no network: the
  # setuptools, wheel and pip of Debian's python3).
  CIPHORA_BUILD_DIR=$build PIP_NO_CACHE_DIR=1 /usr/bin/python3 -m pip wheel --quiet --no-index --no-build-isolation \
    --no-deps -w "$build/packages" "$root/python"
fi
ls -l "$build"/packages/*.{deb,zip,whl} 2>/dev/null || true
