# Run by cmake --install (the first and the last install rule of the top
# folder): the folders of the prefix that this install made are added to the
# install manifest, after the files and the deepest first, so that removing
# what the manifest lists (rm -df) takes them away too once they are empty.
# A folder that was there before the install is never listed: bin/, share/
# and the desktop's folders of a system prefix stay. QUENLAR_INSTALLORDNER
# (from the build's generated/Installordner.cmake) holds the folders the
# install rules write into, relative to the prefix.

function(_quenlar_installordner_alle ergebnis)
  set(_alle "")
  foreach(_ordner IN LISTS QUENLAR_INSTALLORDNER)
    if(IS_ABSOLUTE "${_ordner}")
      continue()
    endif()
    # The folder and every folder above it, up to the prefix.
    while(NOT _ordner STREQUAL "" AND NOT _ordner STREQUAL ".")
      list(APPEND _alle "${_ordner}")
      get_filename_component(_ordner "${_ordner}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES _alle)
  set(${ergebnis} "${_alle}" PARENT_SCOPE)
endfunction()

function(_quenlar_installordner_wurzel ergebnis)
  set(${ergebnis} "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" PARENT_SCOPE)
endfunction()

# Before the first file: which of the folders are there already.
macro(quenlar_installordner_vorher)
  _quenlar_installordner_alle(_quenlar_alle)
  _quenlar_installordner_wurzel(_quenlar_wurzel)
  set(_quenlar_schon_da "")
  foreach(_quenlar_o IN LISTS _quenlar_alle)
    if(IS_DIRECTORY "${_quenlar_wurzel}/${_quenlar_o}")
      list(APPEND _quenlar_schon_da "${_quenlar_o}")
    endif()
  endforeach()
endmacro()

# After the last file: the folders made since, deepest first, into the manifest.
macro(quenlar_installordner_nachher)
  set(_quenlar_neu "")
  foreach(_quenlar_o IN LISTS _quenlar_alle)
    # (list(FIND): an install script runs without the policies of the project.)
    list(FIND _quenlar_schon_da "${_quenlar_o}" _quenlar_da)
    if(_quenlar_da EQUAL -1 AND IS_DIRECTORY "${_quenlar_wurzel}/${_quenlar_o}")
      string(REGEX REPLACE "[^/]" "" _quenlar_striche "${_quenlar_o}")
      string(LENGTH "${_quenlar_striche}" _quenlar_tiefe)
      math(EXPR _quenlar_rang "1100 - ${_quenlar_tiefe}")  # four digits, deepest first
      list(APPEND _quenlar_neu "${_quenlar_rang}|${_quenlar_o}")
    endif()
  endforeach()
  list(SORT _quenlar_neu)
  foreach(_quenlar_o IN LISTS _quenlar_neu)
    string(REGEX REPLACE "^[0-9]+\\|" "" _quenlar_o "${_quenlar_o}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_quenlar_wurzel}/${_quenlar_o}")
  endforeach()
endmacro()
