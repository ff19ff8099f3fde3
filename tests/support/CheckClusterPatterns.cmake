# Regenerates the cluster pattern tables from the repository's pattern list
# into the build tree and fails if they differ from the committed source.
#   cmake -DPYTHON=... -DSOURCE_DIR=... -DOUTPUT=... -P CheckClusterPatterns.cmake
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/scripts/gen_cluster_patterns.py
          ${SOURCE_DIR}/data/pdf417-symbol-patterns.txt ${OUTPUT}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gen_cluster_patterns.py failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE_DIR}/src/render/ClusterPatterns.cpp
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "src/render/ClusterPatterns.cpp differs from what scripts/gen_cluster_patterns.py "
                      "makes of data/pdf417-symbol-patterns.txt (regenerated: ${OUTPUT})")
endif()
