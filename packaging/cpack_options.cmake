# Read by cpack for each kind of package it makes.

# Every time in the packages is the release's (cmake/release.cmake).
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VELMORA_SOURCE_DATE_EPOCH}")

if(CPACK_GENERATOR STREQUAL "DEB")
  # Each Debian package's description starts with its own summary.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  if(CPACK_VELMORA_LIBRARY)
    # The library's dependencies, as dpkg-shlibdeps reads them from it. (Asked to, CPack
    # would read them too, but would then also call ldconfig from maintainer scripts of
    # its own, where Debian asks for the package's trigger.)
    # dpkg-shlibdeps reads a binary where it lies in its package's tree, as a package's
    # build lays it out: debian/PACKAGE/usr/lib/..., with DEBIAN/ beside usr/.
    set(tree "${CPACK_VELMORA_SHLIBDEPS_FOLDER}/debian/${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}")
    set(destination "${tree}/usr/${CPACK_VELMORA_LIBRARY_DESTINATION}")
    file(MAKE_DIRECTORY "${tree}/DEBIAN")
    file(TOUCH "${CPACK_VELMORA_SHLIBDEPS_FOLDER}/debian/control")
    file(COPY "${CPACK_VELMORA_LIBRARY}" DESTINATION "${destination}")
    get_filename_component(library_name "${CPACK_VELMORA_LIBRARY}" NAME)
    execute_process(COMMAND dpkg-shlibdeps -O "${destination}/${library_name}"
                    WORKING_DIRECTORY "${CPACK_VELMORA_SHLIBDEPS_FOLDER}"
                    OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${depends}")
  endif()
endif()

# cpack makes each package in a folder of its own, _CPack_Packages, inside the folder it
# packs into: it makes them beside that folder instead, which then holds the packages
# alone. (cpack -B still chooses the packages' folder.)
if(NOT DEFINED CPACK_OUTPUT_FILE_PREFIX)
  set(CPACK_OUTPUT_FILE_PREFIX "${CPACK_PACKAGE_DIRECTORY}")
  get_filename_component(CPACK_PACKAGE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}" DIRECTORY)
endif()
