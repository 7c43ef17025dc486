# Boost's header-only parts for the browser build. Emscripten's sysroot has no Boost, and the
# host's include directory cannot go on the include path whole (its C library headers would
# shadow the sysroot's); so the host compiler is asked where <boost/version.hpp> lives, and a
# directory of the build tree holding only a link to that boost/ folder is added with -isystem.
# Defines the target vdp_boost_headers.
find_program(VDP_HOST_CXX NAMES c++ g++ clang++ DOC "The host C++ compiler, asked where Boost's headers are")
if(NOT VDP_HOST_CXX)
  message(FATAL_ERROR "No host C++ compiler to find Boost's headers with")
endif()
set(_vdp_probe "${CMAKE_BINARY_DIR}/host-boost-probe.cpp")
file(WRITE "${_vdp_probe}" "#include <boost/version.hpp>\n")
execute_process(COMMAND "${VDP_HOST_CXX}" -x c++ -M "${_vdp_probe}" OUTPUT_VARIABLE _vdp_deps
                RESULT_VARIABLE _vdp_probe_result ERROR_QUIET)
string(REGEX MATCH "[^ \t\r\n\\\\]*/boost/version\\.hpp" _vdp_version_header "${_vdp_deps}")
if(NOT _vdp_probe_result EQUAL 0 OR NOT _vdp_version_header)
  message(FATAL_ERROR "Boost's headers not found on the host: apt-get install libboost-dev")
endif()
get_filename_component(_vdp_boost_dir "${_vdp_version_header}" DIRECTORY)
get_filename_component(_vdp_boost_dir "${_vdp_boost_dir}" REALPATH)
set(_vdp_boost_root "${CMAKE_BINARY_DIR}/host-boost")
file(MAKE_DIRECTORY "${_vdp_boost_root}")
file(CREATE_LINK "${_vdp_boost_dir}" "${_vdp_boost_root}/boost" SYMBOLIC)
message(STATUS "Boost headers for the browser build: ${_vdp_boost_dir}")
add_library(vdp_boost_headers INTERFACE)
target_include_directories(vdp_boost_headers SYSTEM INTERFACE "${_vdp_boost_root}")
