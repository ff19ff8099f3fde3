# cmake -DNM=<nm> -DSHIPPED=<plug-in> -DSWITCHED=<its test build> -P CheckNoLevelSwitch.cmake
#
# Fails unless the shipped plug-in's only dynamic export is
# GetZephrinPMPInterface, and, so that the check is known to see an extra
# export, unless the test build exports the level switch.

cmake_minimum_required(VERSION 3.25)

function(exports library out)
  execute_process(COMMAND ${NM} -D --defined-only ${library} OUTPUT_VARIABLE listing RESULT_VARIABLE rc
                  ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} -D ${library} failed")
  endif()
  set(names "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Functions and data only: the loader's own markers are not exports.
    if(line MATCHES "^[0-9a-fA-F]+ [TDBR] (.+)$")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

exports(${SWITCHED} switched)
if(NOT "PDF417LowerCpuLevel" IN_LIST switched)
  message(FATAL_ERROR "${SWITCHED} exports [${switched}], no level switch: the check cannot see one")
endif()
exports(${SHIPPED} shipped)
if(NOT shipped STREQUAL "GetZephrinPMPInterface")
  message(FATAL_ERROR "${SHIPPED} exports [${shipped}], expected only GetZephrinPMPInterface")
endif()
message(STATUS "${SHIPPED}: exports ${shipped}")
