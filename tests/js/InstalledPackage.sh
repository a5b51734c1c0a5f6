#!/usr/bin/env bash
# The packed package as a user gets it: installed with npm into an empty
# folder, with no network, and every function it offers used on random data
# and text against the program, imported and required.
#   InstalledPackage.sh TARBALL PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tarball=$1
program=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
printf '{ "name": "user", "private": true, "type": "module" }\n' >package.json
npm install --offline --no-audit --no-fund --silent "$tarball"
cp "$here/UsePackage.mjs" "$here/RequirePackage.cjs" .
node UsePackage.mjs "$program"
node RequirePackage.cjs "$program"
