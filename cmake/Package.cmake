# cpack: the Debian package of everything cmake --install puts in place.
# scripts/package builds it from a Release tree configured for /usr with
# PDF417_DEBIAN_DOCS=ON; the Windows archive is its own step there.
if(NOT PROJECT_IS_TOP_LEVEL OR WIN32)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PDF417_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "${PDF417_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PDF417 barcode plug-in for form hosts, with an encoder, a grader and a preview")
# Lines as they appear in the control file: Debian wants them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [[
A PDF417 (ISO/IEC 15438) barcode plug-in that a form-design and form-filling
host loads at run time through its one export, GetZephrinPMPInterface, to turn
a message and typed parameter records into a one-bit raster image.

This package holds the plug-in, its C header, a CMake package and a pkg-config
file for hosts; pdf417-encode, which draws PDF417 symbols from the command
line as PNG, PBM or SVG through the same plug-in; pdf417-grade, which grades
the symbol in an image as a barcode verifier would, and how it will scan once
printed; and pdf417-preview, which serves a page on this machine that draws
and grades the symbol in the browser as its settings change.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
