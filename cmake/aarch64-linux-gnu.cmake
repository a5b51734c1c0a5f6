# Cross-builds for ARM64 Linux with Debian's aarch64 cross compiler and runs
# what it builds, tests included, under qemu-aarch64 with the cross sysroot.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CIPHORA_CROSS_TRIPLE aarch64-linux-gnu)
set(CIPHORA_CROSS_QEMU qemu-aarch64)
set(CIPHORA_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
