#!/usr/bin/env bash
# The formatter and the linter over the whole code: fails on a file that
# clang-format would change, and on any clang-tidy finding (.clang-tidy says
# which checks, and why some are left out) in every translation unit: the
# Release build's, the fuzz targets', the Windows build's and the ARM64
# kernel; on anything pyflakes finds in the Python code; and on an include
# that points up, from the core (cipher, support, main, library, include) or
# a suite that tests it (tests/support, cipher, main, library and the
# helpers in tests/common) into the described system's wing, legacy/, or
# the helpers of its tests, tests/legacy/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Debian's clang-format and clang-tidy, of the same version as its clang, and
# Debian's pyflakes.
scripts/install-deps.sh clang clang-format clang-tidy g++-mingw-w64-x86-64-posix python3-pyflakes

echo "== clang-format"
git ls-files '*.cpp' '*.h' python/src/_ciphora.c | xargs clang-format --dry-run -Werror

echo "== arrows point down"
# The core and the suites that test it, with the helpers they share; tests/
# is on the suites' include path, so a helper of the wing's own tests is
# "legacy/common/...". Files not yet added to git count too.
core=(cipher support main library include tests/support tests/cipher tests/main tests/library tests/common)
if git grep -nE --untracked '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?legacy/' -- "${core[@]}"; then
  echo "lint: the core or a core suite includes from legacy/ or tests/legacy/ (docs/architecture.md)" >&2
  exit 1
fi
# The same include spelled another way ("../legacy/...", a name found
# through another include directory): each quoted include is looked up where
# the compiler looks (beside the file, the root, tests/), and one that lands
# in a legacy/ folder, or that is found nowhere but names a header of one,
# is refused.
legacy_headers=$(git ls-files --cached --others --exclude-standard -- legacy tests/legacy | sed -n 's|.*/||; /\.h$/p' | sort -u)
reaching=$(git grep -nE --untracked '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- "${core[@]}" |
  while IFS= read -r hit; do
    file=${hit%%:*}
    header=${hit#*\"}
    header=${header%%\"*}
    found=
    for candidate in "$(dirname "$file")/$header" "$header" "tests/$header"; do
      if [[ -f $candidate ]]; then
        found=$(realpath --relative-to=. "$candidate")
        break
      fi
    done
    if [[ -n $found && $found =~ (^|/)legacy/ ]] ||
      { [[ -z $found ]] && grep -qxF "${header##*/}" <<<"$legacy_headers"; }; then
      echo "$hit"
    fi
  done) || true
if [[ -n $reaching ]]; then
  echo "$reaching"
  echo "lint: the core or a core suite reaches a header of legacy/ or tests/legacy/ (docs/architecture.md)" >&2
  exit 1
fi

echo "== pyflakes"
git ls-files '*.py' | xargs /usr/bin/python3 -m pyflakes

echo "== clang-tidy"
export WINEDEBUG=-all WINEPREFIX="$root/build-windows/wine"
cmake --preset release >/dev/null
run-clang-tidy -quiet -j "$(nproc)" -p build "^$root/(support|cipher|main|library|legacy|bench|benchmarks|tests)/"

cmake --preset fuzz -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -quiet -j "$(nproc)" -p build-fuzz "^$root/fuzz/"

# The Windows sources, checked as clang would compile them for mingw-w64.
cmake --preset windows -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mingw_cxx=$(echo /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++)
run-clang-tidy -quiet -j "$(nproc)" -p build-windows -extra-arg=--target=x86_64-w64-mingw32 \
  "-extra-arg=-isystem$mingw_cxx" "-extra-arg=-isystem$mingw_cxx/x86_64-w64-mingw32" \
  "-extra-arg=-isystem$mingw_cxx/backward" "^$root/(support|legacy|tests)/.*_windows\.cpp"

# The NEON kernel, checked as clang would compile it for ARM64.
scripts/install-deps.sh g++-aarch64-linux-gnu
cmake --preset arm64 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -quiet -j "$(nproc)" -p build-arm64 -extra-arg=--target=aarch64-linux-gnu "^$root/cipher/kernels/NeonKernel\.cpp"
echo "lint: no findings"
