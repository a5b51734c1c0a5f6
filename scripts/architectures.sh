# Sourced by test.sh and package.sh: the Debian architectures that presets
# cross-build (arm64, armhf, i386, s390x), each with Debian's cross compiler.
declare -A cross_compilers=(
  [arm64]=g++-aarch64-linux-gnu [armhf]=g++-arm-linux-gnueabihf [i386]=g++-i686-linux-gnu [s390x]=g++-s390x-linux-gnu
)
architectures=(arm64 armhf i386 s390x)
# What runs an architecture's programs here besides qemu: an x86-64 machine
# runs 32-bit x86 programs natively with Debian's 32-bit runtime (libcrypto
# is libssl3:i386, which test_runtime names for every architecture).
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

# Prints the packages of the architecture NAME that building for it needs
# beside its cross compiler: libcrypto's headers and library, by multiarch.
target_libraries() {
  echo "libssl-dev:$1"
}

# Prints the packages that run the programs of the architecture NAME here:
# an emulator, and the target's libcrypto, which the programs load.
test_runtime() {
  local runtime="qemu-user libssl3:$1"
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
