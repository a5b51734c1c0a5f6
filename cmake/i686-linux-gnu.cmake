# Cross-builds for 32-bit x86 Linux (Debian's i386) with Debian's i686 cross
# compiler. An x86-64 kernel runs 32-bit x86 programs itself: with Debian's
# 32-bit runtime installed (libc6-i386, lib32stdc++6, lib32gcc-s1, whose
# loader is /lib/ld-linux.so.2), what the build runs, tests included, runs
# natively; elsewhere under qemu-i386.
#
# Not through the cross C library's loader (ld-linux.so.2 --library-path):
# a program started that way sees the loader as /proc/self/exe, and the
# described command line looks for its files beside the executable.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CIPHORA_CROSS_TRIPLE i686-linux-gnu)
# Debian's multiarch folders name the architecture, not the processor.
set(CIPHORA_MULTIARCH_TRIPLE i386-linux-gnu)
set(CIPHORA_CROSS_QEMU qemu-i386)
set(CIPHORA_DEBIAN_ARCHITECTURE i386)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)

if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND EXISTS /lib/ld-linux.so.2)
  # A kernel built without 32-bit support refuses to start the loader.
  execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE loaderStatus OUTPUT_QUIET ERROR_QUIET)
  if(loaderStatus EQUAL 0)
    # env only starts the program, which the kernel runs, with the unpacked
    # libcrypto where its loader looks; an emulator that is set keeps the
    # tests' sizes what they are under qemu.
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env LD_LIBRARY_PATH=${CIPHORA_TARGET_OPENSSL_LIBRARIES})
  endif()
endif()
