# cmake -DHELP2MAN=<help2man> -DTOOL=<pdf417-encode> -DVERSION=<x.y.z>
#       -DINCLUDE=<file.h2m> -DOUTPUT=<pdf417-encode.1> [-DEMULATOR=<program>]
#       -P MakeManPage.cmake
#
# The man page from the tool's --help and --version.  A tool whose --help
# offers no --version yet gets the project version instead; one that offers
# it must answer it, or the page is not made.  A cross-built tool runs under
# EMULATOR, through a script of the tool's own name beside the page, since
# help2man names the page after the program it runs.
if(EMULATOR)
  get_filename_component(name ${TOOL} NAME)
  get_filename_component(dir ${OUTPUT} DIRECTORY)
  set(wrapper ${dir}/emulated/${name})
  file(WRITE ${wrapper} "#!/bin/sh\nexec '${EMULATOR}' '${TOOL}' \"$@\"\n")
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
  set(TOOL ${wrapper})
endif()
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed")
endif()
set(version_args)
if(NOT help MATCHES "--version")
  set(version_args --version-string=${VERSION})
endif()

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --include=${INCLUDE}
          "--name=draw PDF417 barcodes through the Orvane PDF417 plug-in"
          "--source=Orvane PDF417 ${VERSION}" "--manual=User Commands"
          ${version_args} --output=${OUTPUT}.tmp ${TOOL}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "help2man could not make the man page of ${TOOL}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
