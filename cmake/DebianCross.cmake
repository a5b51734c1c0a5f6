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

# The target's libcrypto, unpacked from Debian's libssl-dev and libssl3 of the
# architecture into the build folder (scripts/architectures.sh), outside the
# sysroot that the searches above keep to: its headers common to every
# architecture in usr/include, the target's configuration in
# usr/include/<triple>, which the cross compiler does not read by itself
# (support/ adds it), and the library in usr/lib/<triple>. So it is named
# where it lies; FindOpenSSL says when it is not there.
if(NOT CIPHORA_MULTIARCH_TRIPLE)
  set(CIPHORA_MULTIARCH_TRIPLE ${CIPHORA_CROSS_TRIPLE})
endif()
set(CIPHORA_TARGET_OPENSSL ${CMAKE_BINARY_DIR}/target-openssl)
set(CIPHORA_TARGET_OPENSSL_LIBRARIES ${CIPHORA_TARGET_OPENSSL}/usr/lib/${CIPHORA_MULTIARCH_TRIPLE})
set(CIPHORA_CROSS_MULTIARCH_INCLUDE_DIR ${CIPHORA_TARGET_OPENSSL}/usr/include/${CIPHORA_MULTIARCH_TRIPLE})
set(OPENSSL_INCLUDE_DIR ${CIPHORA_TARGET_OPENSSL}/usr/include CACHE PATH "OpenSSL's headers")
set(OPENSSL_CRYPTO_LIBRARY ${CIPHORA_TARGET_OPENSSL_LIBRARIES}/libcrypto.so CACHE FILEPATH
  "The target's libcrypto (libssl-dev of ${CIPHORA_DEBIAN_ARCHITECTURE}, unpacked)")

# Building needs no emulator; running the tests does. The emulated loader
# is pointed at the sysroot's libraries first: it reads this machine's
# library cache, which may list this machine's own libraries of the same
# architecture (Debian's 32-bit x86 libc6-i386 in /lib32), and a C library
# of another build than its loader breaks, for one, every fork. The
# unpacked libcrypto comes after it.
find_program(CIPHORA_CROSS_EMULATOR NAMES ${CIPHORA_CROSS_QEMU} ${CIPHORA_CROSS_QEMU}-static)
if(CIPHORA_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CIPHORA_CROSS_EMULATOR} -L ${CIPHORA_CROSS_SYSROOT}
    -E LD_LIBRARY_PATH=${CIPHORA_CROSS_SYSROOT}/lib:${CIPHORA_TARGET_OPENSSL_LIBRARIES})
endif()
