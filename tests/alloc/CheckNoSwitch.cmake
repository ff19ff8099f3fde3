# cmake -DNM=<nm> -DSHIPPED=<plug-in> -DSWITCHED=<its test build> -P CheckNoSwitch.cmake
#
# Fails if the shipped plug-in holds any part of the allocation switch, and,
# so that the check itself is known to see it, if the test build does not.

cmake_minimum_required(VERSION 3.25)

function(symbols library out)
  # Both symbol tables: the dynamic one alone would miss local symbols.
  execute_process(COMMAND ${NM} -C ${library} OUTPUT_VARIABLE all RESULT_VARIABLE rc ERROR_QUIET)
  execute_process(COMMAND ${NM} -C -D ${library} OUTPUT_VARIABLE dynamic ERROR_QUIET)
  if(NOT rc EQUAL 0 AND dynamic STREQUAL "")
    message(FATAL_ERROR "${NM} ${library} failed")
  endif()
  set(${out} "${all}\n${dynamic}" PARENT_SCOPE)
endfunction()

symbols(${SWITCHED} switched)
if(NOT switched MATCHES "PDF417AllocationArm")
  message(FATAL_ERROR "${SWITCHED} shows no allocation switch: the check cannot see one")
endif()
symbols(${SHIPPED} shipped)
if(shipped MATCHES "PDF417Allocation")
  message(FATAL_ERROR "${SHIPPED} holds the allocation switch")
endif()
message(STATUS "${SHIPPED}: no allocation switch")
