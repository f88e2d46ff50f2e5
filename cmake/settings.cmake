# The code needs GCC or clang: their builtins for bit counts and processor checks, and
# target attributes for the scan kernels.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(FATAL_ERROR "Velmora builds with GCC or clang, not ${CMAKE_CXX_COMPILER_ID}")
endif()

# Warnings for the program's own targets (linked by them, not by third-party code).
add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>
  -Wdate-time)  # the build's own date would make each build differ

# GCC notes, where a function takes a 64-byte vector by value, that GCC 4.6 changed how
# such a value is passed. That matters only to calls between code built before and after
# that change; every such function here is the program's own, built by one compiler.
add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-psabi>)

# Build options for everything, GoogleTest included where it is built here.
# The folders of the sources and the build stay out of what is built (the file names that
# debug information and assertions carry), so that the same sources built in any folder
# give the same bytes. The last map that matches wins: the build folder's.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=${VELMORA_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VELMORA_SANITIZE})
endif()

# A Python that loads the shared library built with the sanitizers needs their runtime
# loaded first (LD_PRELOAD): GCC's libasan, or clang's shared runtime, which holds its
# UBSan too.
if(VELMORA_SANITIZE MATCHES "address")
  set(asan_name libasan.so)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(asan_name libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${asan_name}
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(VELMORA_SANITIZER_PRELOAD "LD_PRELOAD=${asan_runtime};ASAN_OPTIONS=detect_leaks=0")
endif()

# A shared library is linked with every symbol it uses found (--no-undefined), but for
# clang's sanitizers: clang links their runtime into programs only, and a library built
# with them takes its symbols from the program that loads it.
if(VELMORA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VELMORA_NO_UNDEFINED "")
else()
  set(VELMORA_NO_UNDEFINED -Wl,--no-undefined)
endif()

if(VELMORA_FUZZ)
  # Coverage for the fuzzers in all of the program's code.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Every other program built with it (the program itself, the tests, the benchmarks)
  # needs the coverage callbacks too: libFuzzer's runtime without its main. The fuzz
  # targets link the whole runtime, so nothing of this archive is taken into them.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} --rtlib=compiler-rt -print-libgcc-file-name
                  OUTPUT_VARIABLE compiler_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "builtins" "fuzzer_no_main" fuzzer_no_main "${compiler_runtime}")
  if(NOT EXISTS "${fuzzer_no_main}")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang with libFuzzer (${fuzzer_no_main} not found)")
  endif()
  link_libraries(${fuzzer_no_main})
endif()

if(MINGW)
  # Only system DLLs: the C++ runtime and winpthreads are linked in. No link time in the
  # header, so that each link of the same objects gives the same bytes.
  add_link_options(-static -Wl,--no-insert-timestamp)
endif()

# Elsewhere the program links the C++ runtime in too: loading it and its dependencies
# took more of the program's start than everything else it does. Builds with sanitizers
# or fuzzing keep the shared runtime, which theirs replace parts of.
if(NOT MINGW AND NOT VELMORA_SANITIZE AND NOT VELMORA_FUZZ AND
   CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(static_cxx_runtime ON)
else()
  set(static_cxx_runtime OFF)
endif()
option(VELMORA_STATIC_CXX_RUNTIME "Link the C++ runtime into the program" ${static_cxx_runtime})

# A release build optimises across files: the loop, the reader and the writer meet the
# scan kernels and the counter once a block, and small helpers are inlined across them.
# Not so for the page's WebAssembly, whose optimiser works on the whole linked module
# anyway (and where the check fails).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT EMSCRIPTEN)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_supported OUTPUT ipo_output LANGUAGES CXX)
  if(ipo_supported)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(STATUS "No link-time optimisation: ${ipo_output}")
  endif()
endif()

# Debian's emscripten runs node at each link, with modules that Debian's own node finds
# by itself: a node from elsewhere is told where they are (NODE_PATH, which the web preset
# sets) at every link, also in builds of this folder started without the preset.
if(EMSCRIPTEN AND DEFINED ENV{NODE_PATH})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH})
endif()
