# Run by cpack after each kind of package, before the packages leave its staging folder:
# the packages are written again in a fixed way, and SHA256SUMS beside them lists every
# package in their folder.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.(tar\\.gz|zip|deb)$")
    execute_process(COMMAND "${CPACK_VELMORA_PYTHON}" "${CPACK_VELMORA_REPACK}"
                            "${CPACK_VELMORA_SOURCE_DATE_EPOCH}" "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# The packages made now, and those of the other kinds already in the folder
set(sums "")
set(names "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  file(SHA256 "${package}" sum)
  list(APPEND sums "${name}=${sum}")
  list(APPEND names "${name}")
endforeach()
# (the library's Debian packages are named lib...).
file(GLOB packaged LIST_DIRECTORIES false "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_PACKAGE_NAME}*"
                                          "${CPACK_OUTPUT_FILE_PREFIX}/lib${CPACK_PACKAGE_NAME}*")
foreach(package IN LISTS packaged)
  get_filename_component(name "${package}" NAME)
  if(NOT name IN_LIST names)
    file(SHA256 "${package}" sum)
    list(APPEND sums "${name}=${sum}")
  endif()
endforeach()
list(SORT sums)
set(lines "")
foreach(entry IN LISTS sums)
  string(REGEX MATCH "^(.*)=([0-9a-f]+)$" entry "${entry}")
  string(APPEND lines "${CMAKE_MATCH_2}  ${CMAKE_MATCH_1}\n")
endforeach()
file(WRITE "${CPACK_OUTPUT_FILE_PREFIX}/SHA256SUMS" "${lines}")
