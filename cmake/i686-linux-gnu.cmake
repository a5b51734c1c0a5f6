# Cross-builds for 32-bit x86 Linux (Debian's i386) with Debian's i686 cross
# compiler and runs what it builds, tests included, under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CIPHORA_CROSS_TRIPLE i686-linux-gnu)
set(CIPHORA_CROSS_QEMU qemu-i386)
set(CIPHORA_DEBIAN_ARCHITECTURE i386)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
