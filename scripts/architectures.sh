# Sourced by test.sh and package.sh: the Debian architectures that presets
# cross-build (arm64, armhf, i386, s390x), each with Debian's cross compiler.
declare -A cross_compilers=(
  [arm64]=g++-aarch64-linux-gnu [armhf]=g++-arm-linux-gnueabihf [i386]=g++-i686-linux-gnu [s390x]=g++-s390x-linux-gnu
)
architectures=(arm64 armhf i386 s390x)

# Prints the cross compiler's package of the architecture NAME; refuses a
# name it does not know (exit status 64).
cross_compiler() {
  if [[ -z ${cross_compilers[$1]:-} ]]; then
    echo "$(basename "$0"): no architecture '$1' (${architectures[*]})" >&2
    exit 64
  fi
  echo "${cross_compilers[$1]}"
}
