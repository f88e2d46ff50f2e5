# Makes the page: the template with the version, the counter's module and the page's
# script written into it, so that one file holds everything.
# cmake -DTEMPLATE=... -DENGINE=... -DSCRIPT=... -DVERSION=... -DOUTPUT=... -P make_page.cmake
file(READ "${TEMPLATE}" page)
file(READ "${ENGINE}" engine)
file(READ "${SCRIPT}" script)
foreach(text IN ITEMS engine script)
  if("${${text}}" MATCHES "</script")
    message(FATAL_ERROR "The ${text} would end its <script> element early")
  endif()
endforeach()
string(STRIP "${engine}" engine)
string(STRIP "${script}" script)
string(REPLACE "@VELMORA_DISPLAY_VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@VELMORA_ENGINE@" "${engine}" page "${page}")
string(REPLACE "@VELMORA_PAGE_SCRIPT@" "${script}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
