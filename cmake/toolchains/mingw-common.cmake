# What both MinGW-w64 toolchains share; they set CMAKE_SYSTEM_PROCESSOR,
# PDF417_MINGW_TRIPLET and PDF417_WINE_NAME first.
# The posix thread model: the win32 one of GCC 12 has no std::mutex or
# std::thread.  Its pthread library is linked into the DLL statically.
set(CMAKE_SYSTEM_NAME Windows)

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
find_program(PDF417_WINE NAMES ${PDF417_WINE_NAME} PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PDF417_WINE NAMES ${PDF417_WINE_NAME} wine)
if(PDF417_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PDF417_WINE})
endif()
