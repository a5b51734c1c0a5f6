# What every cross-build for another Debian architecture shares: the toolchain
# file that includes this sets CMAKE_SYSTEM_PROCESSOR, CIPHORA_CROSS_TRIPLE
# (the GNU triple of Debian's cross compiler, which is also the folder of its
# sysroot under /usr), CIPHORA_CROSS_QEMU (the user-mode emulator that runs
# the target's programs) and CIPHORA_DEBIAN_ARCHITECTURE (Debian's name of
# the architecture, which the packages carry). CMAKE_CXX_COMPILER=clang++ builds with Clang
# instead, for the same triple.
set(CMAKE_SYSTEM_NAME Linux)

set(CIPHORA_CROSS_SYSROOT /usr/${CIPHORA_CROSS_TRIPLE})
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_C_COMPILER ${CIPHORA_CROSS_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${CIPHORA_CROSS_TRIPLE}-g++)
endif()
set(CMAKE_C_COMPILER_TARGET ${CIPHORA_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CIPHORA_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH ${CIPHORA_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Building needs no emulator; running the tests does. The emulated loader
# is pointed at the sysroot's libraries first: it reads this machine's
# library cache, which may list this machine's own libraries of the same
# architecture (Debian's 32-bit x86 libc6-i386 in /lib32), and a C library
# of another build than its loader breaks, for one, every fork.
find_program(CIPHORA_CROSS_EMULATOR NAMES ${CIPHORA_CROSS_QEMU} ${CIPHORA_CROSS_QEMU}-static)
if(CIPHORA_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CIPHORA_CROSS_EMULATOR} -L ${CIPHORA_CROSS_SYSROOT}
    -E LD_LIBRARY_PATH=${CIPHORA_CROSS_SYSROOT}/lib)
endif()
