# The same program built for 64-bit Windows, so that its Windows code runs under a wine
# that can run 64-bit code only.
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
# Debian keeps the 64-bit loader off the PATH.
find_program(WINE_PROGRAM wine64 PATHS /usr/lib/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
