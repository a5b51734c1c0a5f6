#!/usr/bin/env bash
# Installs the Debian packages that building and testing Ciphora need, when
# any of them is missing; further package names may be given as arguments,
# those of another architecture as NAME:ARCHITECTURE (libssl-dev:arm64),
# which Debian's multiarch installs beside this machine's own.
set -euo pipefail

packages=(cmake make g++ git libssl-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev time dpkg-dev file lintian pkg-config python3
  python3-dev python3-venv python3-pip python3-setuptools python3-wheel python3-pytest python3-mypy "$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
# dpkg takes an architecture once, before the archive's list of it is read.
native=$(dpkg --print-architecture)
for package in "${missing[@]}"; do
  [[ $package == *:* ]] || continue
  architecture=${package##*:}
  if [[ $architecture != "$native" ]] && ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    echo "Adding the architecture $architecture"
    "${sudo[@]}" dpkg --add-architecture "$architecture"
  fi
done
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
