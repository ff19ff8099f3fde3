# cmake -DINPUT=<file> -P Gzip.cmake: writes <file>.gz, at the highest level and
# with neither name nor time stamp inside, so that the same input gives the
# same bytes.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9nc ${INPUT} OUTPUT_FILE ${INPUT}.gz RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${INPUT}.gz)
  message(FATAL_ERROR "gzip ${INPUT} failed")
endif()
