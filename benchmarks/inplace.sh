#!/usr/bin/env bash
# Times in-place mode on many small files side by side with gzip: ciphora -e
# -i -r and -d -i -r against gzip -r -k (and gzip -r -k --synchronous, which
# flushes every file as ciphora makes its results durable, on ext4), on a
# tree of 10,000 files of 4 KiB in 100 folders, on ext4 (a loop-mounted image
# file) and on tmpfs; then on flat folders of 2,500, 10,000 and 20,000 files,
# to show that the time a file takes does not grow with its folder. Every
# tree is made afresh and synced before each run. Prints every sample on
# standard error and the medians and ratios as Markdown tables.
#
#   benchmarks/inplace.sh [RUNS]        as root (it mounts the file systems)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
[[ $(id -u) -eq 0 ]] || { echo "benchmarks/inplace.sh mounts ext4 and tmpfs: run it as root" >&2; exit 1; }

"$root/scripts/install-deps.sh" gzip e2fsprogs bc
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target ciphora >/dev/null

work=$(mktemp -d /tmp/ciphora-inplace.XXXXXX)
cleanup() {
  umount "$work/ext4" "$work/tmpfs" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$root/build/main/ciphora" "$work/"
(umask 077 && printf '117032209004188\n' > "$work/key")
# 4 KiB of text: random letters and digits in lines of 76.
python3 -c 'import base64, os, sys; sys.stdout.write(base64.encodebytes(os.urandom(3072)).decode()[:4096])' > "$work/letter"
mkdir "$work/ext4" "$work/tmpfs"
truncate -s 2G "$work/ext4.img"
mkfs.ext4 -q -F "$work/ext4.img"
mount -o loop "$work/ext4.img" "$work/ext4"
mount -t tmpfs -o size=1500m ciphora-bench "$work/tmpfs"

# make_tree DIR FOLDERS FILES_EACH: FOLDERS folders (none: the files in DIR)
make_tree() {
  rm -rf "$1"
  python3 - "$work/letter" "$@" <<'PY'
import os, sys
letter, tree, folders, each = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
text = open(letter, 'rb').read()
for f in range(folders):
    folder = os.path.join(tree, f"f{f:03d}") if folders > 1 else tree
    os.makedirs(folder)
    for i in range(each):
        with open(os.path.join(folder, f"n{i:05d}.txt"), 'wb') as out:
            out.write(text)
PY
  sync
}

# seconds COMMAND...: the elapsed seconds of one run
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  echo "$EPOCHREALTIME - $start" | bc
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A samples
# run NAME FS FOLDERS EACH MAKE_ENCIPHERED COMMAND...: one timed run on a fresh tree
run() {
  local name=$1 fs=$2 folders=$3 each=$4 enciphered=$5; shift 5
  local tree="$work/$fs/tree"
  make_tree "$tree" "$folders" "$each"
  if [[ $enciphered == yes ]]; then "$work/ciphora" -e -i -r -q -k "$work/key" "$tree"; sync; fi
  local t
  t=$(seconds "$@" "$tree")
  samples[$name]+="$t "
  echo "$name: $t s" >&2
}

cipher() { "$work/ciphora" "$@" -q -k "$work/key"; }
for ((r = 1; r <= runs; r++)); do
  for fs in ext4 tmpfs; do
    run "$fs ciphora -e -i -r" "$fs" 100 100 no cipher -e -i -r
    run "$fs ciphora -d -i -r" "$fs" 100 100 yes cipher -d -i -r
    run "$fs gzip -r -k" "$fs" 100 100 no gzip -r -k
  done
done
# Flushing every file alone takes minutes: fewer runs.
for ((r = 1; r <= (runs + 1) / 2; r++)); do
  run "ext4 gzip -r -k --synchronous" ext4 100 100 no gzip -r -k --synchronous
done
for n in 2500 10000 20000; do
  for ((r = 1; r <= runs; r++)); do
    for fs in ext4 tmpfs; do
      run "$fs flat $n -e" "$fs" 1 "$n" no cipher -e -i -r
      run "$fs flat $n -d" "$fs" 1 "$n" yes cipher -d -i -r
    done
  done
done

m() { echo "${samples[$1]}" | median; }
ratio() { echo "scale=2; $1 / $2" | bc; }
echo "| 10,000 files of 4 KiB in 100 folders | ext4 | tmpfs |"
echo "|---|---|---|"
for what in "ciphora -e -i -r" "ciphora -d -i -r" "gzip -r -k"; do
  echo "| $what | $(m "ext4 $what") s | $(m "tmpfs $what") s |"
done
echo "| gzip -r -k --synchronous | $(m "ext4 gzip -r -k --synchronous") s | |"
for what in "ciphora -e -i -r" "ciphora -d -i -r"; do
  echo "| $what / gzip -r -k | $(ratio "$(m "ext4 $what")" "$(m "ext4 gzip -r -k")") | $(ratio "$(m "tmpfs $what")" "$(m "tmpfs gzip -r -k")") |"
  echo "| gzip -r -k --synchronous / $what | $(ratio "$(m "ext4 gzip -r -k --synchronous")" "$(m "ext4 $what")") | |"
done
echo
echo "| flat folder | ext4 -e, µs a file | ext4 -d | tmpfs -e | tmpfs -d |"
echo "|---|---|---|---|---|"
for n in 2500 10000 20000; do
  row="| $n files"
  for fs in ext4 tmpfs; do
    for a in -e -d; do row+=" | $(echo "scale=0; $(m "$fs flat $n $a") * 1000000 / $n" | bc)"; done
  done
  echo "$row |"
done
