# The 32-bit Windows console program, cross-built with mingw-w64 (posix threads).
set(MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
find_program(WINE_PROGRAM wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
