# pdf417_bundled_png(<sources dir>): zlib and libpng built from the Debian
# source packages that scripts/debian-sources unpacks into <sources dir>, the
# versions the Linux tools link, for a build that has no libpng of its own
# (the preview's WebAssembly module, the Windows tools).  Names them PNG::PNG
# and ZLIB::ZLIB, as find_package would, so that the host-side libraries link
# them the same way everywhere and write the very same PNG bytes.
function(pdf417_bundled_png sources_dir)
  file(GLOB zlib_dir LIST_DIRECTORIES true ${sources_dir}/zlib-*)
  file(GLOB png_dir LIST_DIRECTORIES true ${sources_dir}/libpng1.6-*)
  if(NOT EXISTS "${zlib_dir}/deflate.c" OR NOT EXISTS "${png_dir}/png.c")
    message(FATAL_ERROR "zlib and libpng sources not found in ${sources_dir}: "
                        "run scripts/debian-sources ${sources_dir}")
  endif()

  # Third-party code: its own warnings are not ours to fix.
  add_library(bundled_zlib STATIC)
  target_sources(bundled_zlib PRIVATE
    ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c
    ${zlib_dir}/infback.c ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c
    ${zlib_dir}/trees.c ${zlib_dir}/uncompr.c ${zlib_dir}/zutil.c)
  target_include_directories(bundled_zlib SYSTEM PUBLIC ${zlib_dir})
  target_compile_options(bundled_zlib PRIVATE -w)

  set(config_dir ${CMAKE_CURRENT_BINARY_DIR}/bundled_png)
  configure_file(${png_dir}/scripts/pnglibconf.h.prebuilt ${config_dir}/pnglibconf.h COPYONLY)
  add_library(bundled_png STATIC)
  target_sources(bundled_png PRIVATE
    ${png_dir}/png.c ${png_dir}/pngerror.c ${png_dir}/pngget.c ${png_dir}/pngmem.c ${png_dir}/pngpread.c
    ${png_dir}/pngread.c ${png_dir}/pngrio.c ${png_dir}/pngrtran.c ${png_dir}/pngrutil.c ${png_dir}/pngset.c
    ${png_dir}/pngtrans.c ${png_dir}/pngwio.c ${png_dir}/pngwrite.c ${png_dir}/pngwtran.c ${png_dir}/pngwutil.c)
  target_include_directories(bundled_png SYSTEM PUBLIC ${png_dir} ${config_dir})
  target_link_libraries(bundled_png PUBLIC bundled_zlib)
  target_compile_options(bundled_png PRIVATE -w)

  add_library(ZLIB::ZLIB ALIAS bundled_zlib)
  add_library(PNG::PNG ALIAS bundled_png)
endfunction()
