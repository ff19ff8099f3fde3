# Runs the README's host example, built with a main, and checks what it
# prints against pdf417-encode, which sends the same records by default:
# the interface version as --info says it, and the image's real size.
#   cmake -DEXAMPLE=... -DENCODE=... [-DPLUGIN=...] [-DREADME=...] [-DEMULATOR=...] -P RunReadmeExample.cmake
# EMULATOR, when given, is what a cross build's programs run under.
# PLUGIN, when given, is the plug-in the tool is to load, the one the
# example was built to load; README, when given, must quote each line the
# example prints, as `line`.
set(plugin_flag)
if(PLUGIN)
  set(plugin_flag --plugin ${PLUGIN})
endif()
execute_process(COMMAND ${EMULATOR} ${EXAMPLE} RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE error TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXAMPLE} exited ${status}: ${said}${error}")
endif()
execute_process(COMMAND ${EMULATOR} ${ENCODE} ${plugin_flag} --info RESULT_VARIABLE info_status OUTPUT_VARIABLE info TIMEOUT 60)
execute_process(COMMAND ${EMULATOR} ${ENCODE} ${plugin_flag} "Hello, PDF417" -o - -v RESULT_VARIABLE encode_status
                OUTPUT_QUIET ERROR_VARIABLE wrote TIMEOUT 60)
if(NOT info_status EQUAL 0 OR NOT encode_status EQUAL 0)
  message(FATAL_ERROR "${ENCODE} failed: ${info}${wrote}")
endif()
string(REGEX MATCH "interface version: [^\n]*" interface "${info}")
string(REGEX MATCH "([0-9]+) x ([0-9]+) pixels" size "${wrote}")
set(expected "${interface}\nencoded a ${CMAKE_MATCH_1} x ${CMAKE_MATCH_2} image\n")
if(NOT said STREQUAL expected)
  message(FATAL_ERROR "${EXAMPLE} printed\n${said}but pdf417-encode says\n${expected}")
endif()
if(README)
  file(READ ${README} page)
  string(REPLACE "\n" ";" lines "${said}")
  foreach(line IN LISTS lines)
    string(FIND "${page}" "`${line}`" quoted)
    if(line AND quoted EQUAL -1)
      message(FATAL_ERROR "${README} does not say that the example prints `${line}`")
    endif()
  endforeach()
endif()
message(STATUS "${EXAMPLE}: ${said}")
