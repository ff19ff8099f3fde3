# Cross build for 64-bit Arm Linux, tested under qemu-user.  Clang compiles:
# Debian's g++-aarch64-linux-gnu conflicts with the g++-multilib of the 32-bit
# x86 build, while clang's target switch uses the same GCC runtime and C++
# library (libstdc++-12-dev-arm64-cross) and linker (binutils-aarch64-linux-gnu)
# without it.  The arm64 libraries the build links come from Debian's
# multiarch packages (dpkg --add-architecture arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The binutils of the target, not the build machine's.
foreach(tool IN ITEMS AR RANLIB NM OBJCOPY OBJDUMP STRIP READELF ADDR2LINE)
  string(TOLOWER ${tool} name)
  set(CMAKE_${tool} /usr/bin/aarch64-linux-gnu-${name} CACHE FILEPATH "")
endforeach()

# ctest runs every test program under the emulator, which finds the arm64
# loader and libraries where multiarch put them.
find_program(PDF417_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(PDF417_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PDF417_QEMU})
endif()
