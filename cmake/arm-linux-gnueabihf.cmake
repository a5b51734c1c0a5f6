# Cross-builds for 32-bit ARM Linux with hardware floating point (Debian's
# armhf: ARMv7, VFPv3-D16, NEON optional) with Debian's cross compiler and
# runs what it builds, tests included, under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CIPHORA_CROSS_TRIPLE arm-linux-gnueabihf)
set(CIPHORA_CROSS_QEMU qemu-arm)
set(CIPHORA_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
