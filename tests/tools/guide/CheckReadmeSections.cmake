# The generated sections of PAGE (relative to SOURCE_DIR) are what
# pdf417-host-guide makes of them now.
set(file ${SOURCE_DIR}/${PAGE})
execute_process(COMMAND ${GUIDE} readme ${file} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pdf417-host-guide readme ${file} failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${file} ${OUTPUT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  execute_process(COMMAND diff -u ${file} ${OUTPUT})
  message(FATAL_ERROR "${PAGE}'s generated sections are out of date; make them anew with\n"
                      "  ${GUIDE} readme ${PAGE} > ${PAGE}.new && mv ${PAGE}.new ${PAGE}")
endif()
