# The names and the date of this release, made once for every file that carries them.

# Its version, as people read it ("2.0.1 Beta") and as file names and Debian's version
# field spell it ("2.0.1~beta": the tilde sorts a pre-release before the release).
if(VELMORA_PRERELEASE)
  string(SUBSTRING "${VELMORA_PRERELEASE}" 0 1 initial)
  string(TOUPPER "${initial}" initial)
  string(SUBSTRING "${VELMORA_PRERELEASE}" 1 -1 rest)
  set(VELMORA_DISPLAY_VERSION "${PROJECT_VERSION} ${initial}${rest}")
  set(VELMORA_PACKAGE_VERSION "${PROJECT_VERSION}~${VELMORA_PRERELEASE}")
else()
  set(VELMORA_DISPLAY_VERSION "${PROJECT_VERSION}")
  set(VELMORA_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()

# Its copyright notice and holder, as the licence states them.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELMORA_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" VELMORA_AUTHORS "${VELMORA_COPYRIGHT}")

# Its date: every date a build writes is this one, so that two builds of the same source
# give the same bytes. SOURCE_DATE_EPOCH where the caller sets it, else the time of the
# last commit; configure runs again after each commit.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VELMORA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE git_status
                    OUTPUT_VARIABLE VELMORA_SOURCE_DATE_EPOCH ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS "${git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
    endif()
  endif()
  if(NOT GIT_FOUND OR NOT git_status EQUAL 0)
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CHANGELOG VELMORA_SOURCE_DATE_EPOCH "%s" UTC)
    message(STATUS "Not a git checkout: the release is dated by CHANGELOG's time; set "
                   "SOURCE_DATE_EPOCH for a date that does not depend on the copy")
  endif()
endif()
if(NOT VELMORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is seconds since 1970, not '${VELMORA_SOURCE_DATE_EPOCH}'")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${VELMORA_SOURCE_DATE_EPOCH})
string(TIMESTAMP VELMORA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VELMORA_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)  # RFC 5322
