# Warnings for the program's own targets (linked by them, not by third-party code).
add_library(velmora_warnings INTERFACE)
if(MSVC)
  target_compile_options(velmora_warnings INTERFACE /W4)
else()
  target_compile_options(velmora_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
endif()

# Build options for everything, GoogleTest included where it is built here.
if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=${VELMORA_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VELMORA_SANITIZE})
endif()

if(VELMORA_FUZZ)
  # Coverage for the fuzzers in all of the program's code.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(MINGW)
  # Only system DLLs: the C++ runtime and winpthreads are linked in.
  add_link_options(-static)
endif()
