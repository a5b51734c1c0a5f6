# Sourced by test.sh and package.sh: the Debian architectures that presets
# cross-build (arm64, armhf, i386, s390x), each with Debian's cross compiler.
declare -A cross_compilers=(
  [arm64]=g++-aarch64-linux-gnu [armhf]=g++-arm-linux-gnueabihf [i386]=g++-i686-linux-gnu [s390x]=g++-s390x-linux-gnu
)
architectures=(arm64 armhf i386 s390x)
# What runs an architecture's programs here besides qemu: an x86-64 machine
# runs 32-bit x86 programs natively with Debian's 32-bit runtime (libcrypto
# is the one unpack_target_openssl unpacks, as for every architecture).
declare -A native_runtimes=([i386]="libc6-i386 lib32stdc++6 lib32gcc-s1")

# Prints the cross compiler's package of the architecture NAME; refuses a
# name it does not know (exit status 64).
cross_compiler() {
  if [[ -z ${cross_compilers[$1]:-} ]]; then
    echo "$(basename "$0"): no architecture '$1' (${architectures[*]})" >&2
    exit 64
  fi
  echo "${cross_compilers[$1]}"
}

# Unpacks the target's libcrypto (libssl-dev and libssl3 of the architecture
# NAME) into build-NAME/target-openssl, where the presets look for it. It is
# unpacked, not installed: Debian installs a library of two architectures
# side by side at one version only, and the archive may hold the target's
# at another version than this machine's (a security update that the mirror
# carries for some architectures only).
unpack_target_openssl() {
  local architecture=$1 folder=$root/build-$1/target-openssl downloads
  [[ -e $folder/unpacked ]] && return
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  if ! apt-cache show "libssl3:$architecture" >/dev/null 2>&1; then
    dpkg --print-foreign-architectures | grep -qx "$architecture" || "${sudo[@]}" dpkg --add-architecture "$architecture"
    "${sudo[@]}" apt-get update
  fi
  downloads=$(mktemp -d)
  # apt's own user may not write into a folder of root's.
  chmod 755 "$downloads"
  (cd "$downloads" && apt-get download "libssl-dev:$architecture" "libssl3:$architecture")
  rm -rf "$folder"
  mkdir -p "$folder"
  for package in "$downloads"/*.deb; do dpkg-deb -x "$package" "$folder"; done
  rm -rf "$downloads"
  touch "$folder/unpacked"
}

# Prints the packages that run the programs of the architecture NAME here:
# an emulator, and where this machine runs them itself, its runtime.
test_runtime() {
  local runtime="qemu-user"
  if [[ $(dpkg --print-architecture) == amd64 && -n ${native_runtimes[$1]:-} ]]; then
    runtime+=" ${native_runtimes[$1]}"
  fi
  echo "$runtime"
}

# The architecture that the script's options name, `--arch NAME` or `--arm64`
# (the same as --arch arm64), called with the script's arguments: sets
# `architecture` to its name and `compiler` to its cross compiler's package.
# Without a NAME after --arch, or with one it does not know, the script ends.
architecture_option() {
  case $1 in
    --arch) architecture=${2:?scripts/$(basename "$0") --arch NAME: ${architectures[*]}} ;;
    --arm64) architecture=arm64 ;;
    *)
      echo "$(basename "$0"): '$1' names no architecture" >&2
      exit 64
      ;;
  esac
  compiler=$(cross_compiler "$architecture")
}
