# cmake -DOBJDUMP=<objdump> -DDLL=<orvane_pdf417.dll> -P CheckDllInterface.cmake
# cmake -DOBJDUMP=<objdump> -DDLL=<tool.exe> -DPROGRAM=ON -P CheckDllInterface.cmake
#
# Fails unless the DLL exports GetZephrinPMPInterface, undecorated, and
# nothing else, and imports only DLLs that every Windows installation has: a
# host must be able to load it without any MinGW runtime beside it.  A
# program (the Windows tools) is checked for its imports alone, which may
# include shell32.dll for its wide command line.

cmake_minimum_required(VERSION 3.25)

set(allowed_imports kernel32.dll msvcrt.dll ucrtbase.dll ntdll.dll advapi32.dll user32.dll)
if(PROGRAM)
  list(APPEND allowed_imports shell32.dll)
endif()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

set(exports "")
if(NOT PROGRAM)
  # The name table: "[Ordinal/Name Pointer] Table" followed by lines "[   0] Name".
  if(NOT dump MATCHES "\\[Ordinal/Name Pointer\\] Table\n(([ \t]*\\[ *[0-9]+\\] [^\n]*\n)*)")
    message(FATAL_ERROR "no export name table in ${DLL}")
  endif()
  # Brackets would confuse CMake's list splitting: strip them before splitting.
  string(REGEX REPLACE "[ \t]*\\[ *[0-9]+\\] " "" names "${CMAKE_MATCH_1}")
  string(STRIP "${names}" names)
  string(REPLACE "\n" ";" exports "${names}")
  if(NOT exports STREQUAL "GetZephrinPMPInterface")
    message(FATAL_ERROR "exports are [${exports}], expected only GetZephrinPMPInterface")
  endif()
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" lower)
  if(NOT lower IN_LIST allowed_imports AND NOT lower MATCHES "^api-ms-win-")
    message(FATAL_ERROR "imports ${import}, which a Windows machine does not have by itself")
  endif()
endforeach()
message(STATUS "exports: ${exports}; imports: ${imports}")
