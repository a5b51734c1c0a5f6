# Cross-builds for 64-bit IBM Z Linux (Debian's s390x, big-endian) with
# Debian's cross compiler and runs what it builds, tests included, under
# qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CIPHORA_CROSS_TRIPLE s390x-linux-gnu)
set(CIPHORA_CROSS_QEMU qemu-s390x)
set(CIPHORA_DEBIAN_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
