#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#
#   scripts/test.sh              the Release build, in build/
#   scripts/test.sh --sanitize   everything under AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-sanitize/
#   scripts/test.sh --windows    ciphora.exe and every suite but the bench
#                                window's, cross-built with mingw-w64 and run
#                                under wine, in build-windows/; ciphora.exe is
#                                also compared with the native ciphora
#   scripts/test.sh --arch NAME  ciphora for the Debian architecture NAME
#                                (arm64, armhf, i386 or s390x), cross-built with
#                                Debian's cross compiler into build-NAME/; the
#                                suites that depend on the processor (cipher,
#                                reader, command line, the C interface) run
#                                under qemu (i386 natively on x86-64), and the
#                                program is compared with the native one byte
#                                for byte
#   scripts/test.sh --arm64      the same as --arch arm64
#   scripts/test.sh --every-arch every architecture in turn, each with every
#                                suite but the bench window's (the packages
#                                included), for a release
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/scripts/architectures.sh"
# The suites a cross-built program is checked with in CI: the ones whose
# results depend on the processor. The support suites (the operating
# system's files, logs and locks) are the same code everywhere, and are not
# even built then.
processor_suites='^(cipher|pass|reader|command-line|library)$'

# A hung test fails after ten minutes instead of holding up the run.
run_tests() { ctest --test-dir "$1" --output-on-failure -j "$(nproc)" --timeout 600 "${@:2}"; }

native_ciphora() {
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$root/build" --target ciphora -j "$(nproc)"
}

# Cross-builds the preset NAME and runs its tests under qemu (natively where
# this machine runs NAME's programs): SUITES "processor" or "all".
test_architecture() {
  local name=$1 suites=$2 compiler support=ON labels=()
  if [[ $suites == processor ]]; then
    support=OFF
    labels=(-L "$processor_suites")
  fi
  compiler=$(cross_compiler "$name")
  # shellcheck disable=SC2046 # one package a word
  "$root/scripts/install-deps.sh" "$compiler" $(test_runtime "$name")
  unpack_target_openssl "$name"
  native_ciphora
  cmake --preset "$name" -S "$root" -DCIPHORA_NATIVE_CIPHORA="$root/build/main/ciphora" \
    -DCIPHORA_BUILD_SUPPORT_SUITES="$support"
  cmake --build "$root/build-$name" -j "$(nproc)"
  run_tests "$root/build-$name" "${labels[@]}"
}

case ${1:-} in
  --sanitize)
    "$root/scripts/install-deps.sh"
    cmake --preset sanitize -S "$root"
    build="$root/build-sanitize"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  --windows)
    "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix wine wine64
    native_ciphora
    build="$root/build-windows"
    # A wine of our own, made once, quiet, and ready before the first test.
    export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    # One wine server for the whole run: one that shuts down while the next
    # test starts resets its connection ("recvmsg: Connection reset by peer").
    # One that runs already (a run cut short) is taken as it is.
    wineserver --persistent || true
    trap 'wineserver --kill || true' EXIT
    wineboot --init >/dev/null 2>&1 || true
    cmake --preset windows -S "$root" -DCIPHORA_NATIVE_CIPHORA="$root/build/main/ciphora"
    ;;
  --arch | --arm64)
    architecture_option "$@"
    test_architecture "$architecture" processor
    exit
    ;;
  --every-arch)
    for name in "${architectures[@]}"; do test_architecture "$name" all; done
    exit
    ;;
  *)
    "$root/scripts/install-deps.sh"
    cmake --preset release -S "$root"
    build="$root/build"
    ;;
esac
cmake --build "$build" -j "$(nproc)"
run_tests "$build"
