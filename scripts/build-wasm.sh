#!/usr/bin/env bash
# Builds ciphora for JavaScript and the page, with what they need installed:
#   build-wasm/cmake/                    libciphora for WebAssembly (preset wasm)
#   build-wasm/ciphora-<version>.tgz     the npm package (npm pack of js/)
#   build-wasm/site/index.html           the page, everything inlined
# and the tools that build and test them (esbuild for the entry of require(),
# TypeScript for the package's types, and playwright-core for the page, from
# the lock files of js/ and web/) and Debian's Chromium that the page's tests
# drive.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" cmake clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 \
  libclang-rt-14-dev-wasm32 chromium
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if ((node_major < 20)); then
  echo "build-wasm.sh: Node 20 or later is needed (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

cmake --preset wasm -S "$root" >/dev/null
cmake --build "$root/build-wasm/cmake" -j "$(nproc)"

for folder in js web; do (cd "$root/$folder" && npm ci --silent --no-audit --no-fund); done

# The package carries both modules, and its entry for require() bundled
# into one CommonJS file.
mkdir -p "$root/js/wasm"
cp "$root/build-wasm/cmake/wasm/ciphora.wasm" "$root/build-wasm/cmake/wasm/ciphora-simd.wasm" "$root/js/wasm/"
(cd "$root/js" && npm run --silent build)
rm -f "$root"/build-wasm/ciphora-*.tgz
(cd "$root/js" && npm pack --silent --pack-destination "$root/build-wasm" >/dev/null)

rm -rf "$root/build-wasm/site"
node "$root/web/build.mjs" "$root/js/wasm" "$root/build-wasm/site"
ls "$root"/build-wasm/ciphora-*.tgz "$root/build-wasm/site/index.html"
