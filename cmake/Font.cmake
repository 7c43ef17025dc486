# The embedded 8x8 screen font.
#
# Builds the host tool psf2font and generates, in the build tree, the C++ source defining
# kFont8x8 (platform/font.h) from the console font VDP_FONT_FILE. After include(), add
# ${VDP_FONT_SOURCE} to the target that needs the font. A target in another directory must also
# depend on the custom target vdp_font, so that the generated file is made before it compiles.

include_guard(GLOBAL)

set(VDP_FONT_FILE "/usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz"
    CACHE FILEPATH "PSF1 8x8 console font with a Unicode table; the screen font is made from it")

if(NOT EXISTS "${VDP_FONT_FILE}")
  message(FATAL_ERROR
    "Font file not found: ${VDP_FONT_FILE}\n"
    "Install the Debian package console-setup-linux (apt-get install console-setup-linux), "
    "or set VDP_FONT_FILE to another PSF1 8x8 font with a Unicode table.")
endif()

get_filename_component(_vdp_font_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(CMAKE_CROSSCOMPILING)
  # The generator runs on the build machine (arm64, the browser): built by the host compiler,
  # outside the toolchain. Built always (a quick check when nothing changed), so that tools added
  # to host-tools/ are built in an existing build folder too.
  include(ExternalProject)
  set(_vdp_psf2font "${CMAKE_BINARY_DIR}/host-tools/psf2font")
  ExternalProject_Add(psf2font
    SOURCE_DIR "${_vdp_font_root}/cmake/host-tools"
    BINARY_DIR "${CMAKE_BINARY_DIR}/host-tools"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${_vdp_psf2font}")
else()
  include("${CMAKE_CURRENT_LIST_DIR}/Psf2font.cmake")
  # Built before the project's own flags are set: the same warnings, errors where they are.
  target_compile_options(psf2font PRIVATE -Wall -Wextra $<$<BOOL:${VDP_WERROR}>:-Werror>)
  set(_vdp_psf2font psf2font)
endif()

set(VDP_FONT_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/font8x8.cpp")

add_custom_command(
  OUTPUT "${VDP_FONT_SOURCE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND "${_vdp_psf2font}" "${VDP_FONT_FILE}" "${VDP_FONT_SOURCE}"
  DEPENDS psf2font "${VDP_FONT_FILE}"
  COMMENT "Generating the 8x8 screen font from ${VDP_FONT_FILE}"
  VERBATIM)

add_custom_target(vdp_font DEPENDS "${VDP_FONT_SOURCE}")

unset(_vdp_font_root)
unset(_vdp_psf2font)
