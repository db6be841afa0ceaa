# Script mode: the application icon as SVG, cut from the brand mark
# (VON, the mark the window shows): the mark's square ring, the name beside
# it left outside the view box. Written to NACH under a hidden name first.
file(READ ${VON} _svg)
if(NOT _svg MATCHES "viewBox=\"0 0 [0-9.]+ ([0-9.]+)\"")
  message(FATAL_ERROR "${VON}: no view box")
endif()
set(_seite ${CMAKE_MATCH_1})
string(REGEX REPLACE "width=\"[0-9.]+\" height=\"[0-9.]+\" viewBox=\"0 0 [0-9.]+ [0-9.]+\""
       "width=\"${_seite}\" height=\"${_seite}\" viewBox=\"0 0 ${_seite} ${_seite}\"" _symbol "${_svg}")
if(_symbol STREQUAL _svg)
  message(FATAL_ERROR "${VON}: size and view box not found together")
endif()
get_filename_component(_ordner ${NACH} DIRECTORY)
get_filename_component(_name ${NACH} NAME)
file(WRITE ${_ordner}/.${_name}.teil "${_symbol}")
file(RENAME ${_ordner}/.${_name}.teil ${NACH})
