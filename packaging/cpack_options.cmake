# Read by cpack for each kind of package it makes.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The Debian package also installs the Debian changelog.
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 1 project)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${project} debian /)
endif()
