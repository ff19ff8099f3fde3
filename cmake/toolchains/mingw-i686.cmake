# Cross build of the 32-bit Windows DLL with MinGW-w64 (Debian g++-mingw-w64-i686).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PDF417_MINGW_TRIPLET i686-w64-mingw32)
set(PDF417_WINE_NAME wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
