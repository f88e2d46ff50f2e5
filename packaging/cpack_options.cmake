# Read by cpack for each kind of package it makes.

# Every time in the packages is the release's (cmake/release.cmake).
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VELMORA_SOURCE_DATE_EPOCH}")

if(CPACK_GENERATOR STREQUAL "DEB")
  # The Debian package also installs the Debian changelog.
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 1 project)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${project} debian /)
endif()
