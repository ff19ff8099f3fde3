# README.md's generated sections are what pdf417-host-guide makes of them now.
execute_process(COMMAND ${GUIDE} readme ${README} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pdf417-host-guide readme ${README} failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${README} ${OUTPUT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  execute_process(COMMAND diff -u ${README} ${OUTPUT})
  message(FATAL_ERROR "README.md's generated sections are out of date; make them anew with\n"
                      "  ${GUIDE} readme README.md > README.md.new && mv README.md.new README.md")
endif()
