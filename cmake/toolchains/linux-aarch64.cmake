# Cross build for 64-bit Arm Linux (Debian g++-aarch64-linux-gnu), tested under
# qemu-user (Debian qemu-user).  The arm64 libraries come from Debian's
# multiarch packages (dpkg --add-architecture arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Multiarch keeps arm64 libraries in /usr/lib/aarch64-linux-gnu and shares
# /usr/include; the build machine's programs still run the build.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs every test program under the emulator, which finds the arm64
# loader and libraries where multiarch put them.
find_program(PDF417_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(PDF417_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PDF417_QEMU})
endif()
