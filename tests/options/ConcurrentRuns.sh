#!/usr/bin/env bash
# Two runs of ciphora -i -r over one tree at the same time, in opposite
# directions (-e and -d) and in equal ones (-e and -e, -d and -d), the
# second started a random moment after the first. A shim preloaded into
# both (SlowSteps.c) slows one step of a file's life at a time, at random,
# so that the runs meet at every step in every order over the rounds. After
# each round every file of the tree must be there, in one form or the other
# or both, byte for byte, and nothing else: no file lost in both forms, no
# temporary file left. A run may end with a failure (it passed over what the
# other one held), never by a signal or a sanitizer's report.
#
#   ConcurrentRuns.sh CIPHORA SLOW_STEPS_LIBRARY [ROUNDS]   (rounds for each pair and step; 3 unless told)
set -uo pipefail
ciphora=$(realpath "$1")
shim=$(realpath "$2")
rounds=${3:-3}
here=$(dirname "$(realpath "$0")")
source "$here/../common/check.sh"

# In memory where there is room: a flush there costs nothing, and the shim's
# delays stand in for a slow disk's.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset CIPHORA_KEY
echo 200100050025012 > key && chmod 600 key

# 300 small texts, each its own, in three folders (one with a space in its
# name); every other one is enciphered at the start, so that both directions
# have work. Each is long enough (360 bytes and more) for deciphering to be sure
# of its key and remove the cipher text: shorter ones keep both forms, and
# never meet the other run at the removal. ref holds both forms of every file.
mkdir -p "ref/a/two words"
awk 'BEGIN {
  for (i = 0; i < 300; i++) {
    folder = i % 3 == 0 ? "" : i % 3 == 1 ? "a/" : "a/two words/"
    name = sprintf("%sf%03d.txt", folder, i)
    for (line = 0; line < 8 + i % 7; line++)
      printf "text %d, line %d of a letter kept in the tree: %s\n", i, line,
        substr("abcdefghijklmnopq", 1 + line, i % 11) > ("ref/" name)
    close("ref/" name)
    print (i % 2 ? name : name ".cph") > "unwanted"
  }
}'
"$ciphora" -e -i -r -q --keep -k key ref || exit 1
check "ref holds both forms of each" test "$(find ref -type f -name '*.cph' | wc -l)" = 300
cp -a ref start
(cd start && xargs -d '\n' rm -- < ../unwanted) || exit 1
check "the start tree holds 300 files" test "$(find start -type f | wc -l)" = 300

# What the tree lacks or holds too much of, against ref: a line for each
# file lost in both forms ("lost NAME"), whose text differs, or that should
# not be there. Nothing when the tree is whole.
faults() {
  diff -rq ref tree | awk '
    /^Only in ref/ {
      sub(/^Only in ref\/?/, "")
      split($0, at, ": ")
      path = (at[1] == "" ? "" : at[1] "/") substr($0, length(at[1]) + 3)
      missing[path] = 1
      next
    }
    { print }
    END {
      for (path in missing)
        if (path ~ /\.cph$/ && substr(path, 1, length(path) - 4) in missing)
          print "lost " substr(path, 1, length(path) - 4)
    }'
}

# A run's status: done, or a failure the program names; never a signal, a
# usage error, a sanitizer's exit or a run that hung (124, from timeout).
said_status() { [[ $1 == 0 || ($1 -ge 65 && $1 -le 78) ]]; }
both_said() { said_status "$1" && said_status "$2"; }

lost_total=0 lost_rounds=0 both_done_and_lost=0 round=0
declare -A statuses=()  # how many runs ended with each

# round FIRST SECOND STEPS MAX_US STAGGER_US: runs ciphora FIRST and, up to
# STAGGER_US later, ciphora SECOND over a fresh copy of the start tree, both
# slowed at STEPS (none: not preloaded), and checks what they leave.
round() {
  local first=$1 second=$2 steps=$3 max_us=$4 stagger_us=$5
  round=$((round + 1))
  rm -rf tree && cp -a start tree
  local -a preload=()
  if [[ $steps != none ]]; then
    # The sanitizers' runtime wants to be loaded first; the shim needs none
    # of it and is built without it, so it may go ahead.
    preload=(env "LD_PRELOAD=$shim" "SLOW_STEPS=$steps" "SLOW_STEPS_MAX_US=$max_us"
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
  fi
  local wait_us=$((RANDOM * 32768 + RANDOM))
  wait_us=$((stagger_us ? wait_us % stagger_us : 0))
  # Two runs that wait on each other would wait for ever.
  local -a bounded=(timeout -k 5 60)
  "${bounded[@]}" "${preload[@]}" "$ciphora" "$first" -i -r -q -k key tree 2> first.err &
  local one=$!
  { sleep "$(printf '%d.%06d' $((wait_us / 1000000)) $((wait_us % 1000000)))"
    exec "${bounded[@]}" "${preload[@]}" "$ciphora" "$second" -i -r -q -k key tree 2> second.err; } &
  local other=$!
  wait "$one"
  local first_status=$?
  wait "$other"
  local second_status=$?
  statuses[$first_status]=$((${statuses[$first_status]:-0} + 1))
  statuses[$second_status]=$((${statuses[$second_status]:-0} + 1))

  local found lost
  found=$(faults)
  lost=$(grep -c '^lost ' <<< "$found")
  local what="$first and $second, slowed at $steps, the second $((wait_us / 1000)) ms later"
  check "round $round ($what): every file whole in one form, nothing left over" test -z "$found"
  check "round $round ($what): statuses $first_status and $second_status are the program's own" \
    both_said "$first_status" "$second_status"
  if [[ -n $found ]]; then
    echo "  $lost lost; statuses $first_status and $second_status; first of what differs:"
    head -n 5 <<< "$found" | sed 's/^/    /'
    grep -H -m 3 '' first.err second.err | sed 's/^/    /'
    lost_total=$((lost_total + lost))
    ((lost > 0)) && lost_rounds=$((lost_rounds + 1))
    ((lost > 0 && first_status == 0 && second_status == 0)) && both_done_and_lost=$((both_done_and_lost + 1))
  fi
}

pairs=("-e -d" "-d -e" "-e -e" "-d -d")

# The control: the same meetings, nothing slowed.
for pair in "${pairs[@]}"; do
  # shellcheck disable=SC2086 # a pair is two options
  round $pair none 0 20000
done

# Steps slowed, one kind at a time and all together: the longest delay of
# each call, and how much later the second run may start: up to about half
# as long as one slowed run lasts, as a second run that starts later finds
# the first's work done, and meets none of its steps.
slowed=(
  "syncfs 40000 50000"
  "linkat 300 50000"
  "unlinkat 300 50000"
  "openat 200 70000"
  "all 100 120000"
)
for ((n = 0; n < rounds; n++)); do
  for row in "${slowed[@]}"; do
    for pair in "${pairs[@]}"; do
      # shellcheck disable=SC2086 # a pair is two options, a row three fields
      round $pair $row
    done
  done
done

echo "$round rounds: $lost_total files lost in $lost_rounds rounds, $both_done_and_lost of them with both runs done"
echo "runs by status: $(for status in "${!statuses[@]}"; do echo "$status: ${statuses[$status]}"; done | sort -n | paste -sd ' ')"
summary
