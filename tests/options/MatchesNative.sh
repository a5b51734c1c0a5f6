#!/usr/bin/env bash
# A cross-built ciphora (ciphora.exe under wine, the ciphora of another Linux
# architecture under qemu) against the native ciphora on the same files: the cipher
# texts must be byte-identical, and the cross-built program must decipher the
# native program's cipher text back exactly.
#
#   MatchesNative.sh NATIVE_CIPHORA CROSS_CIPHORA EMULATOR [EMULATOR ARGUMENTS...]
set -euo pipefail
native=$1 cross=$2
shift 2
emulator=("$@")
key=117032209004188

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/native" "$work/cross" "$work/samples"
cp "$native" "$work/native/ciphora"
crossName=$(basename "$cross")
cp "$cross" "$work/cross/$crossName"

samples=$work/samples
head -c 20000000 /dev/urandom >"$samples/random-20MB"   # split across cores
head -c 100000 /dev/urandom >"$samples/random-100kB"    # one thread
# Either side of the size from which a text is split across cores: 3 MiB
# enciphers on one thread and deciphers (9.75 MB of codes) on several, 8 MiB
# goes on several both ways.
for mib in 3 8; do
  head -c $((mib << 20)) /dev/urandom >"$samples/random-${mib}MiB"
  # Words and lines of every length, as text is; base64 gives 4 characters
  # for 3 bytes.
  head -c $((3 * (mib << 18))) /dev/urandom | base64 -w 0 | tr '+/' ' \n' >"$samples/text-${mib}MiB"
done
printf 'Line one\r\nLine two\r\n' >"$samples/crlf"
printf 'lf\nonly\n' >"$samples/lf-only"
printf 'x' >"$samples/one-byte"
printf 'twenty-one bytes long' >"$samples/twenty-one"
printf 'high \344\366\374\377\200 bytes\000nul' >"$samples/high-bytes"

source "$(dirname "$0")/../common/check.sh"

for sample in "$samples"/*; do
  name=$(basename "$sample")
  cp "$sample" "$work/native/input.txt"
  cp "$sample" "$work/cross/input.txt"
  rm -f "$work/native/output.txt" "$work/cross/output.txt"
  (cd "$work/native" && ./ciphora "ENC$key")
  (cd "$work/cross" && "${emulator[@]}" "./$crossName" "ENC$key")
  check "$name: the same cipher text" cmp -s "$work/native/output.txt" "$work/cross/output.txt"

  cp "$work/native/output.txt" "$work/cross/output.txt"
  rm "$work/cross/input.txt"
  (cd "$work/cross" && "${emulator[@]}" "./$crossName" "DENC$key")
  check "$name: deciphered exactly" cmp -s "$sample" "$work/cross/input.txt"

  # The options form from standard input, which streams instead of reading
  # where the blocks lie; ciphora.exe's standard input is tested by its own
  # suites, which hand it a handle of their own.
  [[ $crossName == *.exe ]] && continue
  (cd "$work/cross" && CIPHORA_KEY=$key "${emulator[@]}" "./$crossName" -q -e <"$sample" >piped.cph)
  check "$name: the same cipher text through a pipe" cmp -s "$work/native/output.txt" "$work/cross/piped.cph"
  (cd "$work/cross" && CIPHORA_KEY=$key "${emulator[@]}" "./$crossName" -q -d <"$work/native/output.txt" >piped.txt)
  check "$name: deciphered exactly through a pipe" cmp -s "$sample" "$work/cross/piped.txt"
done

summary
