# A relative include ("../plugin/World.h") would slip past the include roots
# of the library's layers and of the host-side libraries, so no source of the
# project may name a parent folder.
set(sources "")
foreach(folder IN ITEMS include src lib tools preview tests bench fuzz)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.inc)
  list(APPEND sources ${found})
endforeach()
# The browser test's packages are not ours.
list(FILTER sources EXCLUDE REGEX "/node_modules/")
if(NOT sources)
  message(FATAL_ERROR "no sources found below ${SOURCE_DIR}")
endif()
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(APPEND offenders "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "includes that name a parent folder:${offenders}")
endif()
