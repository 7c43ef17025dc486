# The browser build's toolchain: Emscripten's own toolchain file, found through em-config so
# that wherever the emscripten package keeps it, the preset needs no path of its own.
execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE _vdp_emscripten_root
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _vdp_em_config)
if(NOT _vdp_em_config EQUAL 0 OR NOT EXISTS "${_vdp_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "Emscripten not found: apt-get install emscripten")
endif()
include("${_vdp_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
