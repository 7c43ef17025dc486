# The embedded 8x8 screen font.
#
# Builds the host tool psf2font and generates, in the build tree, the C++ source defining
# kFont8x8 (platform/font.h) from the console font VDP_FONT_FILE. After include(), add
# ${VDP_FONT_SOURCE} to the target that needs the font. A target in another directory must also
# depend on the custom target vdp_font, so that the generated file is made before it compiles.

include_guard(GLOBAL)

if(NOT EMSCRIPTEN)
  find_package(ZLIB REQUIRED)
endif()

set(VDP_FONT_FILE "/usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz"
    CACHE FILEPATH "PSF1 8x8 console font with a Unicode table; the screen font is made from it")

if(NOT EXISTS "${VDP_FONT_FILE}")
  message(FATAL_ERROR
    "Font file not found: ${VDP_FONT_FILE}\n"
    "Install the Debian package console-setup-linux (apt-get install console-setup-linux), "
    "or set VDP_FONT_FILE to another PSF1 8x8 font with a Unicode table.")
endif()

get_filename_component(_vdp_font_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(EMSCRIPTEN)
  # The browser build has no zlib; psf2font is a tool of the build machine, built with its
  # own compiler when the build is configured.
  set(_vdp_host_psf2font "${CMAKE_CURRENT_BINARY_DIR}/host/psf2font")
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/host")
  execute_process(
    COMMAND c++ -std=c++20 -O1 -I "${_vdp_font_root}" "${_vdp_font_root}/tools/psf2font.cpp"
            "${_vdp_font_root}/platform/cp866.cpp" -lz -o "${_vdp_host_psf2font}"
    RESULT_VARIABLE _vdp_host_result)
  if(NOT _vdp_host_result EQUAL 0)
    message(FATAL_ERROR "Cannot build psf2font with the build machine's c++ (it needs zlib1g-dev)")
  endif()
  set(_vdp_psf2font "${_vdp_host_psf2font}")
else()
  add_executable(psf2font
    "${_vdp_font_root}/tools/psf2font.cpp"
    "${_vdp_font_root}/platform/cp866.cpp")
  target_include_directories(psf2font PRIVATE "${_vdp_font_root}")
  target_compile_features(psf2font PRIVATE cxx_std_20)
  target_link_libraries(psf2font PRIVATE ZLIB::ZLIB)
  set(_vdp_psf2font psf2font)
endif()

set(VDP_FONT_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/font8x8.cpp")

add_custom_command(
  OUTPUT "${VDP_FONT_SOURCE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND ${_vdp_psf2font} "${VDP_FONT_FILE}" "${VDP_FONT_SOURCE}"
  DEPENDS ${_vdp_psf2font} "${VDP_FONT_FILE}"
  COMMENT "Generating the 8x8 screen font from ${VDP_FONT_FILE}"
  VERBATIM)

add_custom_target(vdp_font DEPENDS "${VDP_FONT_SOURCE}")

unset(_vdp_font_root)
unset(_vdp_psf2font)
