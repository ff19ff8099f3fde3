# cmake --install: the header, the plug-in in a folder of its own (hosts load
# it by path and nothing links to it), the tool with its man page, a CMake
# package, a pkg-config file and the documents.  Every path is relative to the
# prefix, so a DESTDIR-staged or moved install works.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PDF417_PACKAGE_NAME orvane-pdf417)
if(WIN32)
  set(PDF417_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_BINDIR})
  set(PDF417_PLUGIN_FILE_NAME orvane_pdf417.dll)
else()
  set(PDF417_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/${PDF417_PACKAGE_NAME})
  set(PDF417_PLUGIN_FILE_NAME "${CMAKE_SHARED_LIBRARY_PREFIX}orvane_pdf417${CMAKE_SHARED_LIBRARY_SUFFIX}")
endif()
set(PDF417_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvanePDF417)
set(PDF417_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PDF417_PACKAGE_NAME})
set(PDF417_PACKAGE_MAINTAINER "Orvane PDF417 maintainers <pdf417@orvane.example>" CACHE STRING
    "The maintainer named in the Debian package")
option(PDF417_DEBIAN_DOCS "Install the documents as a Debian package wants them: copyright, changelog.gz, a compressed man page" OFF)

# pdf417_gzip(FILE TARGET): FILE.gz beside FILE, made by TARGET, without a
# time stamp, as Debian wants its documents.
function(pdf417_gzip file target)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -P ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()

install(FILES include/zephrin_pmp.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orvane_pdf417
  LIBRARY DESTINATION ${PDF417_PLUGIN_INSTALL_DIR}
  RUNTIME DESTINATION ${PDF417_PLUGIN_INSTALL_DIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${PDF417_DOC_INSTALL_DIR})
# The pages the README links, with their images, where its links find them.
install(DIRECTORY docs/ DESTINATION ${PDF417_DOC_INSTALL_DIR}/docs)

# The CMake package: OrvanePDF417::headers and OrvanePDF417::plugin.
configure_package_config_file(cmake/OrvanePDF417Config.cmake.in
  ${PROJECT_BINARY_DIR}/OrvanePDF417Config.cmake
  INSTALL_DESTINATION ${PDF417_CMAKE_INSTALL_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR PDF417_PLUGIN_INSTALL_DIR)
# The plug-in is built for one word size: a host of another finds no package.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvanePDF417ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvanePDF417Config.cmake ${PROJECT_BINARY_DIR}/OrvanePDF417ConfigVersion.cmake
  DESTINATION ${PDF417_CMAKE_INSTALL_DIR})

# pkg-config: paths below ${prefix}, so that --define-variable=prefix=...
# finds a staged or moved tree.
foreach(dir IN ITEMS INCLUDEDIR PLUGIN)
  if(dir STREQUAL PLUGIN)
    set(path ${PDF417_PLUGIN_INSTALL_DIR})
  else()
    set(path ${CMAKE_INSTALL_${dir}})
  endif()
  if(IS_ABSOLUTE "${path}")
    set(PDF417_PC_${dir} "${path}")
  else()
    set(PDF417_PC_${dir} "\${prefix}/${path}")
  endif()
endforeach()
configure_file(cmake/orvane-pdf417.pc.in ${PROJECT_BINARY_DIR}/${PDF417_PACKAGE_NAME}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${PDF417_PACKAGE_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Windows tools beside the DLL, where the encoder looks for it; a man page
# is of no use there.
if(TARGET pdf417-encode AND WIN32)
  install(TARGETS pdf417-encode pdf417-grade RUNTIME DESTINATION ${PDF417_PLUGIN_INSTALL_DIR})
elseif(TARGET pdf417-encode)
  # Where the installed tool looks for the plug-in, from its own folder.
  set(plugin_dir ${PDF417_PLUGIN_INSTALL_DIR})
  if(NOT IS_ABSOLUTE "${plugin_dir}")
    set(plugin_dir ${CMAKE_INSTALL_PREFIX}/${plugin_dir})
  endif()
  file(RELATIVE_PATH PDF417_PLUGIN_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${plugin_dir})
  target_compile_definitions(pdf417_host PRIVATE PDF417_PLUGIN_INSTALL_RELATIVE_DIR="${PDF417_PLUGIN_FROM_BIN}")
  install(TARGETS pdf417-encode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(PDF417_PLUGIN_FULL_PATH ${plugin_dir}/${PDF417_PLUGIN_FILE_NAME})

  # The man page comes from the tool's own option table, so it lists exactly
  # the flags the tool takes, and from the plug-in's answers for what a
  # symbol holds.  Its date is SOURCE_DATE_EPOCH's where that is set.
  string(TIMESTAMP PDF417_MAN_DATE "%Y-%m-%d" UTC)
  set(man ${PROJECT_BINARY_DIR}/man/pdf417-encode.1)
  add_custom_command(OUTPUT ${man}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND pdf417-encode-manpage $<TARGET_FILE:orvane_pdf417> ${PROJECT_VERSION} ${PDF417_MAN_DATE}
            ${PDF417_PLUGIN_FULL_PATH} ${man}
    DEPENDS pdf417-encode-manpage orvane_pdf417
    COMMENT "Writing the man page of pdf417-encode"
    VERBATIM)
  if(PDF417_DEBIAN_DOCS)
    pdf417_gzip(${man} pdf417-encode-man)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    add_custom_target(pdf417-encode-man ALL DEPENDS ${man})
    install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

if(PDF417_DEBIAN_DOCS)
  # What Debian's policy asks of every package's documents.  The date is
  # SOURCE_DATE_EPOCH's where that is set, as scripts/package does.
  string(TIMESTAMP PDF417_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  pdf417_gzip(${PROJECT_BINARY_DIR}/debian/changelog pdf417-debian-changelog)
  install(FILES packaging/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${PDF417_DOC_INSTALL_DIR})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
