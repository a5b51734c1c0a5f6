#!/usr/bin/env bash
# Makes the Debian packages of a build, unpacks them into a temporary root as
# dpkg would install them, and runs the installed program from there.
#
#   InstalledPackage.sh BUILD_DIR VERSION [ARCHITECTURE EMULATOR [EMULATOR ARGUMENTS...]]
#
# Cross-built packages are for the Debian ARCHITECTURE named, and their
# program runs under the emulator given.
set -euo pipefail
build=$1 version=$2
shift 2
architecture=${1:-}
(($# > 0)) && shift
emulator=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -B "$work/packages" >/dev/null)
root=$work/root
for deb in "$work"/packages/*.deb; do dpkg-deb -x "$deb" "$root"; done

source "$(dirname "$0")/../common/check.sh"

ciphora() { "${emulator[@]}" "$root/usr/bin/ciphora" "$@"; }
check "the installed ciphora tells its version" test "$(ciphora --version | head -n 1)" = "ciphora $version"

printf 'Dear reader,\r\nthe installed program wrote this.\r\n' >"$work/plain"
printf '117032209004188\n' >"$work/key"
chmod 600 "$work/key"
ciphora -e -k "$work/key" -o "$work/cipher" "$work/plain"
ciphora -d -k "$work/key" <"$work/cipher" >"$work/back"
check "a round trip through the installed ciphora" cmp -s "$work/plain" "$work/back"

check "the manual page" sh -c "zcat '$root/usr/share/man/man1/ciphora.1.gz' | grep -q '^.TH CIPHORA 1'"
check "completions where bash, zsh and fish look" test -s "$root/usr/share/bash-completion/completions/ciphora" \
  -a -s "$root/usr/share/zsh/vendor-completions/_ciphora" -a -s "$root/usr/share/fish/vendor_completions.d/ciphora.fish"
check "the README and the licence" test -s "$root/usr/share/doc/ciphora/README.md" -a -s "$root/usr/share/doc/ciphora/LICENSE"

libdir=$(dirname "$(find "$root/usr/lib" -name libciphora.so.1 | head -n 1)")
multiarch=$(dpkg-architecture ${architecture:+"-a$architecture"} -qDEB_HOST_MULTIARCH 2>/dev/null)
check "the libraries lie in the folder of their architecture, $multiarch" test "$libdir" = "$root/usr/lib/$multiarch"
check "libciphora1 holds the shared library by its SONAME" test -L "$libdir/libciphora.so.1"
check "libciphora-dev holds the header, the link, the static library, CMake and pkg-config files" \
  test -f "$root/usr/include/ciphora/ciphora.h" -a -L "$libdir/libciphora.so" -a -f "$libdir/libciphora.a" \
  -a -f "$libdir/cmake/Ciphora/CiphoraConfig.cmake" -a -f "$libdir/pkgconfig/ciphora.pc"
check "libciphora-dev needs this very libciphora1" \
  sh -c "dpkg-deb -f '$work'/packages/libciphora-dev_*.deb Depends | grep -q 'libciphora1 (= $version)'"
check "ciphora depends on the C++ runtime" sh -c "dpkg-deb -f '$work'/packages/ciphora_*.deb Depends | grep -q 'libstdc++6'"
check "ciphora depends on libcrypto, which checks a repository's key" \
  sh -c "dpkg-deb -f '$work'/packages/ciphora_*.deb Depends | grep -q 'libssl3'"
check "libciphora1 does not" sh -c "! dpkg-deb -f '$work'/packages/libciphora1_*.deb Depends | grep -q 'libssl'"
if [[ -n $architecture ]]; then
  for deb in "$work"/packages/*.deb; do
    check "$(basename "$deb") is for $architecture" test "$(dpkg-deb -f "$deb" Architecture)" = "$architecture"
  done
  # Without dpkg-shlibdeps, which knows this machine's architecture only, the
  # dependencies are declared by hand: each versioned need of the program
  # and of the library, of the C library (GLIBC_) and of libgcc_s (GCC_),
  # must lie within the version that its package asks for.
  newest_need() { objdump -T "$1" | grep -o "$2_[0-9.]*" | sed -E "s/^$2_//; s/(\.0)+$//" | sort -V | tail -n 1; }
  declared() { dpkg-deb -f "$1" Depends | grep -o "$2 (>= [0-9.]*" | grep -o '[0-9.]*$'; }
  for installed in "$root/usr/bin/ciphora ciphora" "$libdir/libciphora.so.1 libciphora1"; do
    read -r binary package <<<"$installed"
    deb=$(echo "$work"/packages/"$package"_*.deb)
    for need in "GLIBC libc6" "GCC libgcc-s1"; do
      read -r prefix dependency <<<"$need"
      needed=$(newest_need "$binary" "$prefix")
      wanted=$(declared "$deb" "$dependency")
      check "$(basename "$binary"): $dependency (>= $wanted) covers ${prefix}_$needed" \
        dpkg --compare-versions "${wanted:-0}" ge "${needed:-0}"
    done
  done
fi
check "ciphora needs no Qt" sh -c "! dpkg-deb -f '$work'/packages/ciphora_*.deb Depends | grep -qi qt"
if ls "$work"/packages/ciphora-bench_*.deb >/dev/null 2>&1; then
  check "the bench depends on Qt Widgets" sh -c "dpkg-deb -f '$work'/packages/ciphora-bench_*.deb Depends | grep -q libqt6widgets6"
  check "the bench and its desktop entry" test -x "$root/usr/bin/ciphora-bench" -a -f "$root/usr/share/applications/ciphora-bench.desktop"
  check "the bench's manual page" sh -c "zcat '$root/usr/share/man/man1/ciphora-bench.1.gz' | grep -q '^.TH CIPHORA-BENCH 1'"
fi

if ls "$work"/packages/python3-ciphora_*.deb >/dev/null 2>&1; then
  packages=$root/usr/lib/python3/dist-packages
  installed_python() { LD_LIBRARY_PATH="$libdir" PYTHONPATH="$packages" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$@"; }
  check "Debian's python3 imports the package from python3-ciphora" \
    test "$(installed_python -c 'import ciphora; print(ciphora.__file__, ciphora.__version__)')" = \
    "$packages/ciphora/__init__.py $version"
  check "its extension links libciphora.so.1" sh -c "readelf -d '$packages'/ciphora/_ciphora.abi3.so | grep -q 'NEEDED.*libciphora.so.1'"
  check "the package enciphers as the installed ciphora does" \
    test "$(installed_python -c 'import sys, ciphora; sys.stdout.buffer.write(ciphora.encipher("117032209004188", open(sys.argv[1], "rb").read()))' "$work/plain" | od -An -tx1)" = "$(od -An -tx1 <"$work/cipher")"
  check "python3 -m ciphora deciphers what the installed ciphora wrote" \
    sh -c "PATH='$root/usr/bin':\$PATH LD_LIBRARY_PATH='$libdir' PYTHONPATH='$packages' /usr/bin/python3 -m ciphora -d -k '$work/key' '$work/cipher' | cmp -s - '$work/plain'"
  check "python3-ciphora depends on this libciphora1, on python3 and on this ciphora, whose program it runs" \
    sh -c "dpkg-deb -f '$work'/packages/python3-ciphora_*.deb Depends | grep -q 'python3 (>= 3.9), libciphora1 (>= $version), ciphora (= $version)'"
  check "python3-ciphora carries no copy of the program" test ! -e "$packages/ciphora/_program"
  check "the type hints come along" test -f "$packages/ciphora/py.typed" -a -f "$packages/ciphora/_ciphora.pyi"
fi

check "Debian's lintian finds no error or warning" \
  lintian --fail-on error,warning "$work"/packages/*.deb

summary
