#!/usr/bin/env bash
# Builds the packages of this version:
#
#   scripts/package.sh              Debian packages ciphora, ciphora-bench, libciphora1 and libciphora-dev,
#                                   in build/packages/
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
    name=arm64
    [[ $1 == --arch ]] && name=${2:?scripts/package.sh --arch NAME: ${architectures[*]}}
    compiler=$(cross_compiler "$name")
    "$root/scripts/install-deps.sh" "$compiler"
    cmake --preset "$name" -S "$root" >/dev/null
    build="$root/build-$name"
    cmake --build "$build" -j "$(nproc)" --target ciphora ciphora_shared ciphora_static ciphora_package_files
    ;;
  *)
    "$root/scripts/install-deps.sh"
    cmake --preset release -S "$root" >/dev/null
    build="$root/build"
    cmake --build "$build" -j "$(nproc)" --target ciphora ciphora-bench ciphora_shared ciphora_static ciphora_package_files
    ;;
esac
(cd "$build" && cpack)
ls -l "$build"/packages/*.{deb,zip} 2>/dev/null || true
