#!/usr/bin/env bash
# ciphora in git, with Debian's git: --git-setup, the long-running filter
# (--git-filter) through add, commit, clone, checkout, diff, log -p, stash and
# merge, --git-textconv, a wrong key and a blob that is no cipher text, the
# per-file filters giving the same commits, and the filter's memory on a
# large file.
#
#   GitFilter.sh CIPHORA [measured|unmeasured]    (the filter's memory; unmeasured under the sanitizers)
set -uo pipefail
ciphora=$(realpath "$1")
memory=${2:-measured}
here=$(dirname "$(realpath "$0")")
source "$here/../common/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset CIPHORA_KEY GIT_DIR GIT_WORK_TREE
export HOME=$work GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.org \
  GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.org GIT_AUTHOR_DATE='2026-01-02T03:04:05Z' \
  GIT_COMMITTER_DATE='2026-01-02T03:04:05Z'
git config --global init.defaultBranch main
git config --global advice.detachedHead false
echo 200100050025012 > key && chmod 600 key
echo 117032209004188 > wrong.key && chmod 600 wrong.key

# Texts of every shape: empty, no line end, whole and broken lines of codes,
# UTF-8, CR LF, one over the filter's in-memory part, and many small ones.
mkdir -p texts/notes
: > texts/empty.txt
printf 'no line end' > texts/bare.txt
printf '%020d' 7 > texts/twenty.txt
printf 'Grüße, 東京, naïve\r\nsecond line\r\n' > texts/utf8.txt
python3 -c "
import sys
for n in range(120000): sys.stdout.write('line %d of a long letter\n' % n)" > texts/long.txt
for n in $(seq 1 300); do
  head -c $((n * 7)) /dev/zero | tr '\0' 'a' > texts/notes/n$n.txt
  echo " note $n" >> texts/notes/n$n.txt
done
echo "not enciphered" > texts/readme.md

# The 64-bit FNV-1a of FILE's bytes, in hexadecimal.
fnv1a() {
  python3 -c "import sys
h = 0xcbf29ce484222325
for byte in open(sys.argv[1], 'rb').read(): h = ((h ^ byte) * 0x100000001b3) % 2**64
print('%016x' % h)" "$1"
}

same_tree() { diff -r -x .git -x .gitattributes -x .ciphora "$1" "$2" > /dev/null; }

# The object ids git keeps for the *.txt paths of REPO at REV, a line each.
text_blob_ids() {
  git -C "$1" ls-tree -r "$2" | awk -F '\t' '$2 ~ /\.txt$/ { split($1, f, " "); print f[3] }'
}

# The paths of those files, a line each.
text_paths() { git -C "$1" ls-tree -r --name-only "$2" | grep '\.txt$'; }

# Every blob of a *.txt path at REV is ciphora -e of the file in FOLDER: the
# files are copied aside, enciphered in place in one run, and their ids
# compared with the blobs'.
blobs_are_cipher_text() {
  local repo=$1 rev=$2 folder=$3 copy
  copy=$(mktemp -d -p "$work")
  text_paths "$repo" "$rev" > "$copy.list"
  tar -C "$folder" -cf - -T "$copy.list" | tar -C "$copy" -xf -
  (cd "$copy" && xargs -d '\n' "$ciphora" -e -i -q -k "$work/key" < "$copy.list") || return 1
  cmp -s <(text_blob_ids "$repo" "$rev") \
    <(sed "s|^|$copy/|; s|\$|.cph|" "$copy.list" | git hash-object --no-filters --stdin-paths)
}

# Every *.txt file of the work tree REPO is its blob at HEAD, as it stands.
blobs_are_work_tree() {
  local repo=$1
  cmp -s <(text_blob_ids "$repo" HEAD) \
    <(text_paths "$repo" HEAD | sed "s|^|$repo/|" | git hash-object --no-filters --stdin-paths)
}

# --git-setup, outside and inside a repository.
mkdir outside
check "setup refuses outside a repository" sh -c "cd outside && ! '$ciphora' --git-setup -k ../key 2>/dev/null"
check "and writes nothing there" test -z "$(ls -A outside)"
git init -q repo
git -C repo config user.useConfigOnly true
echo 'keep me' > repo/.gitattributes
git -C repo config --local core.editor true
setup_said=$(cd repo && "$ciphora" --git-setup -k ../key)
check "setup says what it wrote" grep -q 'filter.ciphora.process' <<< "$setup_said"
check "the process filter" test "$(git -C repo config filter.ciphora.process)" = "$ciphora --git-filter -k $work/key"
check "the filter is required" test "$(git -C repo config filter.ciphora.required)" = true
check "the textconv" test "$(git -C repo config diff.ciphora.textconv)" = "$ciphora --git-textconv -k $work/key"
check "what was there stays" test "$(git -C repo config core.editor)" = true
check ".gitattributes keeps its lines and gets *.txt" \
  test "$(cat repo/.gitattributes)" = $'keep me\n*.txt filter=ciphora diff=ciphora merge=ciphora -text'
(cd repo && "$ciphora" --git-setup -q -k ../key '*.txt' 'notes/*.log')
check "setup again adds only what is missing" \
  test "$(cat repo/.gitattributes)" = $'keep me\n*.txt filter=ciphora diff=ciphora merge=ciphora -text\nnotes/*.log filter=ciphora diff=ciphora merge=ciphora -text'
(cd repo && "$ciphora" --git-setup -q -k ../key)
check "setup again without patterns adds none where there are some" \
  test "$(cat repo/.gitattributes)" = $'keep me\n*.txt filter=ciphora diff=ciphora merge=ciphora -text\nnotes/*.log filter=ciphora diff=ciphora merge=ciphora -text'
check "setup writes a key check" grep -q '^pbkdf2-sha256 600000 [0-9a-f]\{32\} [0-9a-f]\{64\}$' repo/.ciphora
check_made=$(cat repo/.ciphora)
(cd repo && "$ciphora" --git-setup -q -k ../key)
check "and keeps it when the key passes it" test "$(cat repo/.ciphora)" = "$check_made"
check "setup refuses a key that fails it" sh -c "cd repo && ! '$ciphora' --git-setup -k ../wrong.key 2> ../setup.err"
check "and says why" grep -q "the key is not this repository's: it fails the key check in .ciphora" setup.err
check "and changes nothing" test "$(git -C repo config filter.ciphora.process)" = "$ciphora --git-filter -k $work/key"

# add and commit many files.
cp -r texts/. repo/
git -C repo add -A && git -C repo commit -qm texts
check "commit holds ciphora -e of every text" blobs_are_cipher_text repo HEAD repo
check "other files are kept as they are" test "$(git -C repo cat-file blob HEAD:readme.md)" = "not enciphered"
check "the key check is committed as it stands" test "$(git -C repo cat-file blob HEAD:.ciphora)" = "$check_made"
check "status is clean after add" test -z "$(git -C repo status --porcelain)"

# A fresh clone with the filter, and one without.
git clone -q --no-checkout repo clone
(cd clone && "$ciphora" --git-setup -q -k ../key)
git -C clone checkout -q main
check "a clone with the filter checks out the texts" same_tree texts clone
check "and sees no change" test -z "$(git -C clone status --porcelain)"
git clone -q repo bare-clone
check "a clone without the filter holds the cipher text" \
  cmp -s bare-clone/bare.txt <(git -C repo cat-file blob HEAD:bare.txt)

# Another branch, checked out and back.
git -C clone checkout -q -b other
echo "a line on other" >> clone/utf8.txt
git -C clone rm -q notes/n1.txt
git -C clone commit -qam other
git -C clone checkout -q main
check "checkout of main gives its texts" same_tree texts clone
git -C clone checkout -q other
check "checkout of other gives its change" test "$(tail -n 1 clone/utf8.txt)" = "a line on other"
check "and its removal" test ! -e clone/notes/n1.txt
check "other's commit holds cipher text" blobs_are_cipher_text clone other clone

# diff and log -p show plain text, with the filter and without it.
printf '\na new line\n' >> clone/bare.txt
check "diff shows the plain text" grep -qx '+a new line' <(git -C clone diff)
git -C clone commit -qam "one more line"
check "log -p shows plain text" grep -qx '+a line on other' <(git -C clone log -p)
git -C bare-clone config diff.ciphora.textconv "$ciphora --git-textconv -k $work/key"
check "log -p shows plain text through the textconv alone" \
  grep -q '^+Grüße, 東京' <(git -C bare-clone log -p -- utf8.txt)

# stash.
echo "half done" >> clone/notes/n2.txt
git -C clone stash -q
check "stash gives back the committed text" cmp -s clone/notes/n2.txt texts/notes/n2.txt
git -C clone stash pop -q
check "stash pop gives the change back" test "$(tail -n 1 clone/notes/n2.txt)" = "half done"
git -C clone checkout -q -- notes/n2.txt

# merge of changes to different files.
git -C clone checkout -q -b left main
echo "left" >> clone/notes/n3.txt && git -C clone commit -qam left
git -C clone checkout -q -b right main
echo "right" >> clone/notes/n4.txt && git -C clone commit -qam right
check "the branches merge" git -C clone merge -q --no-edit left
check "the merge holds both changes" \
  test "$(tail -n 1 clone/notes/n3.txt)/$(tail -n 1 clone/notes/n4.txt)" = "left/right"
check "the merge's blobs are cipher text" blobs_are_cipher_text clone HEAD clone

# merge of changes to different lines of one file: merged as texts.
git -C clone checkout -q -b up main
printf 'first line changed\n%s\n' "$(tail -n +2 clone/long.txt | head -n 3)" > clone/short.txt
git -C clone add short.txt && git -C clone commit -qm "short text"
git -C clone checkout -q -b down
sed -i '3s/.*/third line, down/' clone/short.txt && git -C clone commit -qam down
git -C clone checkout -q up
sed -i '1s/.*/first line, up/' clone/short.txt && git -C clone commit -qam up
check "changes to one file merge" git -C clone merge -q --no-edit down
check "as texts" test "$(sed -n '1p;3p' clone/short.txt | tr '\n' '/')" = "first line, up/third line, down/"
check "into cipher text" blobs_are_cipher_text clone HEAD clone
git -C clone checkout -q -b across down~1
sed -i '1s/.*/first line, across/' clone/short.txt && git -C clone commit -qam across
check "a conflict is one" sh -c "! git -C clone merge -q --no-edit up > /dev/null 2>&1"
check "shown in plain text" grep -qx 'first line, across' clone/short.txt
check "between markers" grep -q '^>>>>>>> theirs' clone/short.txt
git -C clone merge --abort

# The sides' names in the markers, where git hands them (2.44 and later; an
# older git leaves the placeholders as they stand).
for side in base ours theirs; do
  printf 'first line, %s\nsecond line\n' "$side" | "$ciphora" -e -q -k key -o "merge-$side"
done
cp merge-ours merge-ours-again
check "a conflict with git's names" sh -c "! '$ciphora' --git-merge -k key merge-base merge-ours merge-theirs 7 HEAD topic 'merged common ancestors'"
check "is marked with them" test "$("$ciphora" -d -q -k key merge-ours | grep '^[<>]')" = $'<<<<<<< HEAD\n>>>>>>> topic'
"$ciphora" --git-merge -k key merge-base merge-ours-again merge-theirs 7 %X %Y %S
check "and without them with ours and theirs" \
  test "$("$ciphora" -d -q -k key merge-ours-again | grep '^[<>]')" = $'<<<<<<< ours\n>>>>>>> theirs'
check "setup hands the driver the file's path" grep -q ' %S %P$' <<< "$(git -C repo config merge.ciphora.driver)"
printf 'first line, plain\nsecond line\n' > merge-plain-theirs
cp merge-ours merge-ours-again
check "a side committed without the filter merges as it stands" \
  sh -c "! '$ciphora' --git-merge -k key merge-base merge-ours-again merge-plain-theirs 7 %X %Y %S notes/m.txt"
check "into a conflict of the texts" \
  sh -c "'$ciphora' -d -q -k key merge-ours-again | grep -qx 'first line, plain'"
head -c 300 /dev/urandom | "$ciphora" -e -q -k key -o merge-binary
cp merge-ours merge-ours-again
"$ciphora" --git-merge -k key merge-base merge-ours-again merge-binary 7 %X %Y %S notes/m.txt 2> merge.err
check "a binary side is a conflict" test $? = 1
check "that keeps ours" cmp -s merge-ours merge-ours-again
check "and is said with the file's path" grep -q '^ciphora: warning: notes/m.txt: not merged: a side does not decipher to text' merge.err

# A wrong key, given by hand where setup refuses it: the key check refuses
# it before anything is deciphered or enciphered with it.
git clone -q --no-checkout repo wrong
check "setup in a clone refuses a key that fails the check in HEAD" \
  sh -c "cd wrong && ! '$ciphora' --git-setup -q -k ../wrong.key 2>/dev/null"
check "and sets nothing up" test -z "$(git -C wrong config filter.ciphora.process)"
(cd wrong && "$ciphora" --git-setup -q -k ../key)
git -C wrong config filter.ciphora.process "$ciphora --git-filter -k $work/wrong.key"
check "a required filter stops the checkout" sh -c "! git -C wrong checkout -q main 2>/dev/null"
check "and no text was written" test -z "$(find wrong -name '*.txt' -size +0 -print -quit)"
git -C wrong config filter.ciphora.required false
rm -rf wrong/* && git -C wrong checkout -q -f main 2> wrong.err
check "the key check's refusal is said once" test "$(grep -c 'fails the key check' wrong.err)" = 1
check "every text was refused" grep -q '^ciphora: 30[0-9] files refused, as the key check refuses the key' wrong.err
check "what git wrote instead is what it keeps" blobs_are_work_tree wrong
git -C wrong config filter.ciphora.required true
echo "written with the wrong key" > wrong/new.txt
check "a wrong key commits nothing" sh -c "! git -C wrong add new.txt 2>/dev/null"
check "and stages nothing" test -z "$(git -C wrong diff --cached --name-only)"
rm wrong/.ciphora
check "nor with the key check gone from the work tree, as the index holds it" sh -c "! git -C wrong add new.txt 2>/dev/null"

# A repository set up before the key check: a wrong key is told by what it
# deciphers to.
git init -q unchecked && (cd unchecked && "$ciphora" --git-setup -q -k ../key) && rm unchecked/.ciphora
cp -r texts/notes unchecked/ && git -C unchecked add -A && git -C unchecked commit -qm notes
git clone -q --no-checkout unchecked unchecked-wrong
(cd unchecked-wrong && "$ciphora" --git-setup -q -k ../wrong.key && rm .ciphora)
git -C unchecked-wrong config filter.ciphora.required false
git -C unchecked-wrong checkout -q -f main 2> unchecked.err
check "without a key check the key's advice is said once" test "$(grep -c 'check the files out again' unchecked.err)" = 1
check "and every text was refused" grep -q '^ciphora: 300 files not deciphered' unchecked.err
check "what git wrote instead is the cipher text it keeps" blobs_are_work_tree unchecked-wrong
(cd unchecked && "$ciphora" --git-setup -q -k ../key)
check "setup adds a key check to such a repository" test -s unchecked/.ciphora

# A binary file under the pattern: every clone with the key checks it out.
python3 -c "import sys, random; sys.stdout.buffer.write(random.Random(5).randbytes(5000))" > repo/picture.txt
git -C repo add picture.txt && git -C repo commit -qm "a picture"
git clone -q --no-checkout repo binary && (cd binary && "$ciphora" --git-setup -q -k ../key)
check "a clone checks a binary file under the pattern out" git -C binary checkout -q main
check "byte for byte" cmp -s repo/picture.txt binary/picture.txt
check "from cipher text" blobs_are_cipher_text repo HEAD repo
python3 -c "import sys, random; sys.stdout.buffer.write(random.Random(6).randbytes(5001))" > repo/picture.txt
check "its diff says that a binary file changed, not its bytes" \
  test "$(git -C repo diff picture.txt | grep '^[-+]B')" = "$(printf -- '-Binary file: 5000 bytes, fingerprint %s\n+Binary file: 5001 bytes, fingerprint %s' \
    "$(fnv1a binary/picture.txt)" "$(fnv1a repo/picture.txt)")"
git -C repo checkout -q -- picture.txt
git -C repo rm -q picture.txt && git -C repo commit -qm "no picture"

# Digits that are no cipher text, committed without the filter.
number_blob=$(printf '100\n' | git -C repo hash-object -w --no-filters --stdin)
git -C repo update-index --add --cacheinfo "100644,$number_blob,number.txt"
git -C repo commit -qm "a number without the filter"
git -C repo checkout -q -- number.txt 2> number.err
check "a number committed without the filter is checked out as it stands" test "$(cat repo/number.txt)" = 100
check "with a warning naming it" grep -q '^ciphora: warning: number.txt: checked out as it stands: it is not cipher text' number.err
git -C repo rm -q -f number.txt && git -C repo commit -qm "no number"

# A blob that is no cipher text (a text committed without the filter).
plain_blob=$(git -C repo hash-object -w --no-filters "$work/texts/utf8.txt")
git -C repo update-index --add --cacheinfo "100644,$plain_blob,plain.txt"
git -C repo commit -qm "a text without the filter"
git -C repo checkout -q -- plain.txt 2> plain.err
check "a blob that is no cipher text is checked out as it stands" cmp -s repo/plain.txt "$work/texts/utf8.txt"
check "with one warning naming it" test "$(grep -c '^ciphora: warning: plain.txt: checked out as it stands' plain.err)" = 1
check "its history shows in git log -p" sh -c "git -C repo log -p -- plain.txt | grep -qF -- \"+\$(head -n 1 '$work/texts/utf8.txt')\""

# Cipher text in the work tree where its text belongs is enciphered again, and said.
"$ciphora" -e -q -k key -o repo/twice.txt texts/utf8.txt
git -C repo add twice.txt 2> twice.err
check "cipher text added again is said once" test "$(grep -c '^ciphora: warning: twice.txt: holds cipher text already' twice.err)" = 1
git -C repo rm -q --cached twice.txt && rm repo/twice.txt

# git's own files pass as they stand under a pattern that takes every file.
git init -q every && (cd every && "$ciphora" --git-setup -q -k ../key '*')
printf 'all\n' > every/a.md && printf '*.log\n' > every/.gitignore
git -C every add -A && git -C every commit -qm every
check "under '*' .gitattributes is kept as it stands" \
  test "$(git -C every cat-file blob HEAD:.gitattributes)" = "$(cat every/.gitattributes)"
check "and .gitignore" test "$(git -C every cat-file blob HEAD:.gitignore)" = '*.log'
check "while the other files are enciphered" test "$(git -C every cat-file blob HEAD:a.md)" = "$("$ciphora" -e -q -k key <<< all)"
check "and --git-check passes it" sh -c "cd every && '$ciphora' --git-check -q"
(cd every && "$ciphora" --git-setup -q -k ../key 'my notes/**')
check "a pattern with a blank is written quoted" grep -qx '"my notes/\*\*" filter=ciphora diff=ciphora merge=ciphora -text' every/.gitattributes
check "as git reads it" test "$(git -C every check-attr filter -- 'my notes/a.txt')" = 'my notes/a.txt: filter: ciphora'

# --git-check, the guard for a server or CI, on a bare repository.
git clone -q --bare repo server.git
check "--git-check passes a repository of cipher text" sh -c "cd server.git && '$ciphora' --git-check -q HEAD~1"
check "and with the key" sh -c "cd server.git && '$ciphora' --git-check -q -k ../key HEAD~1"
check "but not with a wrong one" sh -c "cd server.git && ! '$ciphora' --git-check -q -k ../wrong.key HEAD~1 2> ../guard.err"
check "which it says" grep -q "^ciphora: HEAD~1:.ciphora: the key fails this key check" guard.err
check "--git-check fails on a plain commit" sh -c "cd server.git && ! '$ciphora' --git-check HEAD > ../guard.out 2> ../guard.err"
check "and names the file" test "$(cat guard.err)" = "ciphora: HEAD:plain.txt: not cipher text: it holds what no cipher text holds, so it was committed without the filter"
check "and counts" grep -qx "HEAD: 1 of [0-9]* files under a ciphora pattern is not sound cipher text" guard.out
check "an unknown revision fails" sh -c "cd server.git && ! '$ciphora' --git-check -q no-such-branch 2> ../guard.err"
check "and is said" grep -q "^ciphora: no-such-branch: not a revision" guard.err
check "and leaves no index behind" test -z "$(find server.git -name 'ciphora-check-*')"
mkdir -p repo/deep/er
(cd repo && "$ciphora" --git-check HEAD > ../top.out 2> ../top.err)
for folder in deep/er .git .git/refs; do
  (cd "repo/$folder" && "$ciphora" --git-check HEAD > "$work/sub.out" 2> "$work/sub.err")
  check "from $folder it checks what it checks from the top" \
    sh -c "cmp -s top.out sub.out && cmp -s top.err sub.err && grep -q 'HEAD:plain.txt' sub.err"
done

# No key at all: said once, and git adds nothing.
git init -q nokey && (cd nokey && "$ciphora" --git-setup -q -k ../key 2>/dev/null)
git -C nokey config filter.ciphora.process "$ciphora --git-filter"
cp texts/notes/n1*.txt nokey/
check "without a key add fails" sh -c "! git -C nokey add -A 2> nokey.err"
check "the missing key is said once" test "$(grep -c 'no key' nokey.err)" = 1
check "and nothing was added" test -z "$(git -C nokey ls-files)"

# The per-file filters and the process give the same commits, of a text of
# every shape and a few of the small ones.
for form in per-file process; do
  git init -q "$form" && (cd "$form" && "$ciphora" --git-setup -q -k ../key)
  cp texts/*.* "$form/" && mkdir "$form/notes" && cp texts/notes/n2?.txt "$form/notes/"
done
cp per-file/.ciphora process/.ciphora
git -C per-file config --unset filter.ciphora.process
git -C per-file config filter.ciphora.clean "$ciphora -e -q -k $work/key"
git -C per-file config filter.ciphora.smudge "$ciphora -d -q -k $work/key"
for form in per-file process; do git -C "$form" add -A && git -C "$form" commit -qm same; done
check "the per-file filters and the process make the same commit" \
  test "$(git -C per-file rev-parse HEAD)" = "$(git -C process rev-parse HEAD)"

# A large file streams through the filter, and comes back, in flat memory;
# under the sanitizers, where memory is not measured, one four times the
# filter's in-memory part.
mib=64
[[ $memory == measured ]] || mib=16
peak=$(python3 "$here/FilterDriver.py" "$ciphora" key $mib)
check "$mib MiB through clean and smudge" test -n "$peak"
if [[ $memory == measured ]]; then
  limit=$(((48 + 8 * $(nproc)) * 1024))
  check "the filter's memory stays flat for $mib MiB ($peak KiB at its peak)" test "${peak:-999999999}" -lt "$limit"
fi

summary
