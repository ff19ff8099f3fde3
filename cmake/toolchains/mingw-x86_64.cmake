# Cross build of the Windows DLL with MinGW-w64 (Debian g++-mingw-w64-x86-64).
# The posix thread model: the win32 one of GCC 12 has no std::mutex or
# std::thread.  Its pthread library is linked into the DLL statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PDF417_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PDF417_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PDF417_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PDF417_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PDF417_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the test programs; Debian keeps the loader of each width in
# /usr/lib/wine.
find_program(PDF417_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PDF417_WINE NAMES wine64 wine)
if(PDF417_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PDF417_WINE})
endif()
