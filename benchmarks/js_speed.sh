#!/usr/bin/env bash
# The JavaScript package's speed beside the native program's scalar path,
# in one run on this machine (benchmarks/js_speed.mjs): builds both, then
# times one call of the package and one run of the program on 64 and 256 MiB
# each way, median of RUNS.
#
#   benchmarks/js_speed.sh [RUNS]
#   CIPHORA_KERNEL=scalar benchmarks/js_speed.sh    the package's scalar path
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}

"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target ciphora >/dev/null
"$root/scripts/build-wasm.sh" >/dev/null
node "$root/benchmarks/js_speed.mjs" "$root/build/main/ciphora" "$runs" 64 256
