# The playground's WebAssembly build (the preset `playground`): emscripten's
# own toolchain file, from the emscripten that emcc on PATH belongs to, and
# node run as emscripten's output needs it.
find_program(KORVEL_EMCC emcc REQUIRED)
file(REAL_PATH ${KORVEL_EMCC} emcc_real)
get_filename_component(emscripten_root ${emcc_real} DIRECTORY)
find_program(KORVEL_NODE node REQUIRED)
# emscripten 3.1.6's output loads its .wasm itself; node 20's own fetch
# would take over and fail on a file path.
set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVEL_NODE};--no-experimental-fetch"
    CACHE STRING "How the tests run a WebAssembly program")
include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
