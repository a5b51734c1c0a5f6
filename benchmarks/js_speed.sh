#!/usr/bin/env bash
# The JavaScript package's speed beside the native kernels, side by side on
# this machine (benchmarks/js_speed.mjs): builds both, then measures one call
# on 64 MiB each way, median of RUNS.
#
#   benchmarks/js_speed.sh [RUNS]
#   CIPHORA_KERNEL=scalar benchmarks/js_speed.sh    the package's scalar path
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}

"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target cipher_benchmarks >/dev/null
"$root/scripts/build-wasm.sh" >/dev/null
node "$root/benchmarks/js_speed.mjs" "$root/build/benchmarks/cipher_benchmarks" "$runs"
