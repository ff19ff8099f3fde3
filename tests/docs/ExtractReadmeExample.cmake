# Writes the README's host example, the C block between its host-example
# markers, to OUTPUT as it stands, followed by the main beside this script
# that runs it: one C file that builds into a program.  DEPFILE, when given,
# is told what OUTPUT is made from, for a build that has not named the main.
#   cmake -DREADME=... -DOUTPUT=... [-DDEPFILE=...] -P ExtractReadmeExample.cmake
set(main ${CMAKE_CURRENT_LIST_DIR}/ReadmeExampleMain.c)
file(READ ${README} text)
string(FIND "${text}" "<!-- host-example" begin)
string(FIND "${text}" "<!-- /host-example -->" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${README} has no host example between <!-- host-example ... --> and <!-- /host-example -->")
endif()
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${text}" ${begin} ${length} text)
string(FIND "${text}" "\n```c\n" open)
string(FIND "${text}" "\n```\n" close REVERSE)
if(open EQUAL -1 OR close EQUAL -1 OR close LESS open)
  message(FATAL_ERROR "${README}: the host example is not one ```c block")
endif()
math(EXPR open "${open} + 6")
math(EXPR length "${close} + 1 - ${open}")
string(SUBSTRING "${text}" ${open} ${length} text)
file(READ ${main} main_text)
file(WRITE ${OUTPUT} "${text}\n${main_text}")
if(DEPFILE)
  file(WRITE ${DEPFILE} "${OUTPUT}: ${README} ${CMAKE_CURRENT_LIST_FILE} ${main}\n")
endif()
