# The font generator psf2font, for the build machine: defined once, for a native build
# (Font.cmake) and for a cross build's host tools (host-tools/).
include_guard(DIRECTORY)
find_package(ZLIB REQUIRED)
get_filename_component(_vdp_psf2font_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
add_executable(psf2font "${_vdp_psf2font_root}/tools/psf2font.cpp" "${_vdp_psf2font_root}/platform/cp866.cpp")
target_include_directories(psf2font PRIVATE "${_vdp_psf2font_root}")
target_compile_features(psf2font PRIVATE cxx_std_20)
target_link_libraries(psf2font PRIVATE ZLIB::ZLIB)
unset(_vdp_psf2font_root)
