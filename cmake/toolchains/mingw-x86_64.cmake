# Cross build of the 64-bit Windows DLL with MinGW-w64 (Debian g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PDF417_MINGW_TRIPLET x86_64-w64-mingw32)
set(PDF417_WINE_NAME wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
