#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (default 60 seconds) on a scratch copy of its seed corpus, as many at a time
# as there are cores.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(Key Decipher RoundTrip CommandLine Fields LineReaders Streaming GitFilter)

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
cmake --preset fuzz -S "$root" >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)"

# Undefined behaviour is a fault like a crash.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs one target in a folder of its own; fails when it found a fault, whose
# inputs are kept in build-fuzz/findings.
fuzz_target() {
  local target=$1 work="$scratch/$1"
  mkdir -p "$work/corpus"
  cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
  echo "== fuzz_$target for $seconds s"
  (cd "$work" && "$root/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      "$work/corpus" 2>&1 | grep -E "stat::number_of_executed_units|^==[0-9]+== ERROR|SUMMARY|check failed" || true)
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* >/dev/null 2>&1; then
    echo "fuzz_$target found a fault; inputs kept in build-fuzz/findings" >&2
    mkdir -p "$root/build-fuzz/findings"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$root/build-fuzz/findings/" 2>/dev/null || true
    return 1
  fi
}

# As many targets at a time as there are cores, each for its whole time.
failed=0
running=()
for target in "${targets[@]}"; do
  fuzz_target "$target" >"$scratch/$target.log" 2>&1 &
  running+=("$!:$target")
  if ((${#running[@]} >= $(nproc))); then
    wait "${running[0]%%:*}" || failed=1
    cat "$scratch/${running[0]#*:}.log"
    running=("${running[@]:1}")
  fi
done
for job in "${running[@]}"; do
  wait "${job%%:*}" || failed=1
  cat "$scratch/${job#*:}.log"
done
((failed == 0)) || exit 1
echo "fuzzing found no faults"
