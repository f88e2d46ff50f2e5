# Read by cpack for each kind of package it makes.

# Every time in the packages is the release's (cmake/release.cmake).
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VELMORA_SOURCE_DATE_EPOCH}")

if(CPACK_GENERATOR STREQUAL "DEB")
  # The Debian package also installs the Debian changelog.
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 1 project)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${project} debian /)
endif()

# cpack makes each package in a folder of its own, _CPack_Packages, inside the folder it
# packs into: it makes them beside that folder instead, which then holds the packages
# alone. (cpack -B still chooses the packages' folder.)
if(NOT DEFINED CPACK_OUTPUT_FILE_PREFIX)
  set(CPACK_OUTPUT_FILE_PREFIX "${CPACK_PACKAGE_DIRECTORY}")
  get_filename_component(CPACK_PACKAGE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}" DIRECTORY)
endif()
