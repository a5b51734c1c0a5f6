#!/usr/bin/env bash
# Times git with ciphora as its filter: `git add -A` of 10,000 files of 2 KiB
# and a fresh checkout of them (a clone made with --no-checkout, then `git
# checkout`), with no filter, with the per-file filters (clean = ciphora -e,
# smudge = ciphora -d: one process per file) and with the long-running filter
# (ciphora --git-filter: one process for the whole command); and, as the floor
# of any filter that keeps this cipher text, with no filter on files that
# hold the cipher text already (git then stores the same blobs, three times
# the size of the texts, as the filters make). Prints every
# sample on standard error and the medians and ratios as Markdown tables.
# With --large, also adds and checks out one file of 1 GiB through the
# long-running filter and reports the filter's peak memory.
#
#   benchmarks/gitfilter.sh [RUNS] [--large]     (RUNS: 5 by default, 0 for the large file alone;
#                                                 the per-file filters run 1 time in 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
large=false
for argument in "$@"; do
  case $argument in
    --large) large=true ;;
    *) runs=$argument ;;
  esac
done
per_file_runs=$(((runs + 4) / 5))

"$root/scripts/install-deps.sh" git bc time
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target ciphora >/dev/null

work=$(mktemp -d /tmp/ciphora-gitfilter.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$root/build/main/ciphora" "$work/"
ciphora=$work/ciphora
(umask 077 && printf '117032209004188\n' > "$work/key")
# A key check of that key, as --git-setup writes it.
git init -q "$work/setup" && (cd "$work/setup" && "$ciphora" --git-setup -q -k "$work/key")
cp "$work/setup/.ciphora" "$work/key-check"
export HOME=$work GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=bench GIT_AUTHOR_EMAIL=bench@example.org \
  GIT_COMMITTER_NAME=bench GIT_COMMITTER_EMAIL=bench@example.org
unset CIPHORA_KEY
git config --global init.defaultBranch main
git config --global advice.detachedHead false
# No packing in the background while the next round runs.
git config --global gc.auto 0

# 10,000 files of 2 KiB of text in 100 folders.
python3 - "$work/texts" <<'PY'
import os, random, sys
words = "the of and to in a letter is that for it as was with be by on not he this are or his from at".split()
chooser = random.Random(7)
for folder in range(100):
    os.makedirs(os.path.join(sys.argv[1], f"f{folder:03d}"))
    for n in range(100):
        text = ""
        while len(text) < 2048:
            text += " ".join(chooser.choice(words) for _ in range(12)) + "\n"
        with open(os.path.join(sys.argv[1], f"f{folder:03d}", f"n{n:03d}.txt"), "w") as out:
            out.write(text[:2047] + "\n")
PY

# The same files holding their cipher text.
cp -r "$work/texts" "$work/enciphered"
"$ciphora" -e -i -r -q -k "$work/key" "$work/enciphered"
python3 - "$work/enciphered" <<'PY'
import os, sys
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        os.rename(os.path.join(folder, name), os.path.join(folder, name[: -len(".cph")]))
PY

# configure REPO FORM: the filter of FORM (none, stored, per-file, process) for *.txt
configure() {
  local repo=$1 form=$2
  case $form in
    none | stored) return ;;
    per-file)
      git -C "$repo" config filter.ciphora.clean "$ciphora -e -q -k $work/key"
      git -C "$repo" config filter.ciphora.smudge "$ciphora -d -q -k $work/key"
      git -C "$repo" config filter.ciphora.required true
      ;;
    process)
      git -C "$repo" config filter.ciphora.process "$ciphora --git-filter -k $work/key"
      git -C "$repo" config filter.ciphora.required true
      ;;
  esac
}

seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  echo "$EPOCHREALTIME - $start" | bc
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A add checkout
forms=(none stored per-file process)
if ((runs > 0)); then
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; $(git --version)" >&2
for round in $(seq 1 "$runs"); do
  for form in "${forms[@]}"; do
    [[ $form == per-file ]] && ((round > per_file_runs)) && continue
    repo=$work/repo-$form
    rm -rf "$repo" "$work/clone"
    git init -q "$repo"
    echo '*.txt filter=ciphora -text' > "$repo/.gitattributes"
    [[ $form == none || $form == stored ]] && echo '*.txt -text' > "$repo/.gitattributes"
    configure "$repo" "$form"
    source=$work/texts
    [[ $form == stored ]] && source=$work/enciphered
    cp -r "$source/." "$repo/"
    # The repository's key check, committed with the texts: the filter hashes
    # the key against it once per git command, and a fresh checkout writes it
    # before the texts.
    [[ $form == process ]] && cp "$work/key-check" "$repo/.ciphora"
    sync
    a=$(seconds git -C "$repo" add -A)
    git -C "$repo" commit -qm texts
    git clone -q --no-checkout "$repo" "$work/clone"
    configure "$work/clone" "$form"
    sync
    c=$(seconds git -C "$work/clone" checkout -q main)
    add[$form]+=" $a"
    checkout[$form]+=" $c"
    echo "round $round, $form: add $a s, checkout $c s" >&2
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

none_add=$(median <<< "${add[none]}")
none_checkout=$(median <<< "${checkout[none]}")
echo
echo "| filter | git add -A (s) | x no filter | fresh checkout (s) | x no filter |"
echo "|---|---:|---:|---:|---:|"
for form in "${forms[@]}"; do
  a=$(median <<< "${add[$form]}")
  c=$(median <<< "${checkout[$form]}")
  printf '| %s | %.2f | %.2f | %.2f | %.2f |\n' "$form" "$a" "$(echo "$a / $none_add" | bc -l)" "$c" \
    "$(echo "$c / $none_checkout" | bc -l)"
done
pa=$(median <<< "${add[process]}")
pc=$(median <<< "${checkout[process]}")
fa=$(median <<< "${add[per-file]}")
fc=$(median <<< "${checkout[per-file]}")
sa=$(median <<< "${add[stored]}")
sc=$(median <<< "${checkout[stored]}")
printf '\nThe long-running filter against the per-file filters: add %.1f x faster, checkout %.1f x faster.\n' \
  "$(echo "$fa / $pa" | bc -l)" "$(echo "$fc / $pc" | bc -l)"
printf 'Against git storing the same blobs without a filter: add %.2f x, checkout %.2f x.\n' \
  "$(echo "$pa / $sa" | bc -l)" "$(echo "$pc / $sc" | bc -l)"
fi

if $large; then
  # One file of 1 GiB through the long-running filter; the filter's peak
  # memory as /usr/bin/time measures it.
  repo=$work/large
  rm -rf "$repo" "$work/clone" "$work/repo-"*
  git init -q "$repo"
  echo '*.txt filter=ciphora -text' > "$repo/.gitattributes"
  git -C "$repo" config core.compression 1
  git -C "$repo" config filter.ciphora.process "/usr/bin/time -a -o $work/peak -f %M $ciphora --git-filter -k $work/key"
  git -C "$repo" config filter.ciphora.required true
  python3 -c "
import sys
line = b'A line of a large letter, with words and blanks, to be kept enciphered.\n'
block = line * (1048576 // len(line) + 1)
with open(sys.argv[1], 'wb') as out:
    for _ in range(1024): out.write(block[:1048576])" "$repo/big.txt"
  a=$(seconds git -C "$repo" add .gitattributes big.txt)
  git -C "$repo" commit -qm big
  git clone -q --no-checkout "$repo" "$work/clone"
  git -C "$work/clone" config filter.ciphora.process "/usr/bin/time -a -o $work/peak -f %M $ciphora --git-filter -k $work/key"
  git -C "$work/clone" config filter.ciphora.required true
  c=$(seconds git -C "$work/clone" checkout -q main)
  cmp -s "$repo/big.txt" "$work/clone/big.txt" || { echo "the large file did not come back" >&2; exit 1; }
  peaks=$(tr '\n' ' ' < "$work/peak")
  printf '\n1 GiB file: git add %.1f s, fresh checkout %.1f s; the filter'"'"'s peak memory (KiB): %s\n' "$a" "$c" "$peaks"
fi
