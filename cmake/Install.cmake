# cmake --install: the header, the plug-in in a folder of its own (hosts load
# it by path and nothing links to it), the tools with their man pages, the preview, a CMake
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

# pdf417_man_page(NAME COMMAND writer args... [DEPENDS targets...]): the
# man page NAME.1 in <build>/man, written by the writer with the page's path
# as its last argument, and installed (compressed for Debian).  Its date is
# SOURCE_DATE_EPOCH's where that is set.  A writer target run in a cross
# build runs under the build's emulator.
string(TIMESTAMP PDF417_MAN_DATE "%Y-%m-%d" UTC)
function(pdf417_man_page name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND;DEPENDS")
  list(GET arg_COMMAND 0 writer)
  set(man ${PROJECT_BINARY_DIR}/man/${name}.1)
  add_custom_command(OUTPUT ${man}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${arg_COMMAND} ${man}
    DEPENDS ${writer} ${arg_DEPENDS}
    COMMENT "Writing the man page of ${name}"
    VERBATIM)
  if(PDF417_DEBIAN_DOCS)
    pdf417_gzip(${man} ${name}-man)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    add_custom_target(${name}-man ALL DEPENDS ${man})
    install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()

# pdf417_install_relative(VAR DIR): DIR below the prefix as seen from the
# installed programs' folder, which they find their files from, wherever the
# installed tree is moved.
function(pdf417_install_relative var dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir ${CMAKE_INSTALL_PREFIX}/${dir})
  endif()
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_FULL_BINDIR} ${dir})
  set(${var} ${relative} PARENT_SCOPE)
endfunction()

# The Windows tools beside the DLL, where the encoder looks for it; a man page
# is of no use there.
if(TARGET pdf417-encode AND WIN32)
  install(TARGETS pdf417-encode pdf417-grade RUNTIME DESTINATION ${PDF417_PLUGIN_INSTALL_DIR})
elseif(TARGET pdf417-encode)
  # Where the installed tool looks for the plug-in, from its own folder.
  pdf417_install_relative(PDF417_PLUGIN_FROM_BIN ${PDF417_PLUGIN_INSTALL_DIR})
  target_compile_definitions(pdf417_host PRIVATE PDF417_PLUGIN_INSTALL_RELATIVE_DIR="${PDF417_PLUGIN_FROM_BIN}")
  install(TARGETS pdf417-encode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(plugin_dir ${PDF417_PLUGIN_INSTALL_DIR})
  if(NOT IS_ABSOLUTE "${plugin_dir}")
    set(plugin_dir ${CMAKE_INSTALL_PREFIX}/${plugin_dir})
  endif()
  set(PDF417_PLUGIN_FULL_PATH ${plugin_dir}/${PDF417_PLUGIN_FILE_NAME})

  # The man page comes from the tool's own option table, so it lists exactly
  # the flags the tool takes, and from the plug-in's answers for what a
  # symbol holds.
  pdf417_man_page(pdf417-encode
    COMMAND pdf417-encode-manpage $<TARGET_FILE:orvane_pdf417> ${PROJECT_VERSION} ${PDF417_MAN_DATE}
            ${PDF417_PLUGIN_FULL_PATH}
    DEPENDS orvane_pdf417)
endif()

if(TARGET pdf417-grade AND NOT WIN32)
  install(TARGETS pdf417-grade RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  pdf417_man_page(pdf417-grade COMMAND pdf417-grade-manpage ${PROJECT_VERSION} ${PDF417_MAN_DATE})
endif()

# The preview: the command that serves it, and the site it serves when one
# was built (the wasm preset, as scripts/package does).
set(PDF417_PREVIEW_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/${PDF417_PACKAGE_NAME}/preview)
set(PDF417_PREVIEW_SITE "" CACHE PATH
    "A built preview site to install for pdf417-preview (scripts/preview --build-only makes build-wasm/preview/site)")
if(TARGET pdf417-preview)
  pdf417_install_relative(PDF417_PREVIEW_FROM_BIN ${PDF417_PREVIEW_INSTALL_DIR})
  target_compile_definitions(pdf417_preview_cli PRIVATE PDF417_PREVIEW_SITE_FROM_BIN="${PDF417_PREVIEW_FROM_BIN}")
  install(TARGETS pdf417-preview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  pdf417_man_page(pdf417-preview
    COMMAND pdf417-preview-manpage ${PROJECT_VERSION} ${PDF417_MAN_DATE}
            ${CMAKE_INSTALL_FULL_DATADIR}/${PDF417_PACKAGE_NAME}/preview)
  if(PDF417_PREVIEW_SITE)
    if(NOT EXISTS ${PDF417_PREVIEW_SITE}/index.html)
      message(FATAL_ERROR "PDF417_PREVIEW_SITE=${PDF417_PREVIEW_SITE} holds no index.html: build the site first "
                          "(scripts/preview --build-only)")
    endif()
    install(DIRECTORY ${PDF417_PREVIEW_SITE}/ DESTINATION ${PDF417_PREVIEW_INSTALL_DIR})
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
