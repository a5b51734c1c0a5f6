# Builds libciphora for WebAssembly with Debian's clang, wasi-libc and libc++
# for wasm32 (packages wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32). The modules need no runtime of their own: the
# JavaScript package gives them the few system calls they make.
set(CMAKE_SYSTEM_NAME WASI)
# Its platform file is ours (cmake/Platform/WASI.cmake).
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian keeps wasi-libc's headers and libraries in /usr/include/wasm32-wasi
# and /usr/lib/wasm32-wasi, where clang looks when the sysroot is /usr.
set(CMAKE_SYSROOT /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
