# The layering of the converter core's folders, checked by the test
# ConverterKern_Schichten (cmake -DWURZEL=<repository> -P Schichten.cmake).
# From the bottom up; a folder includes nothing of the folders above it:
#   allgemein/   paths, texts, trimming
#   audio/       audio files
#   umrechnung/  measurement, conversion, limiter, target tunings
#   auftrag/     the job model, the scan, file access
#   ablage/      filing, replacement, moves, the program's folders
#   bericht/     the report and the comparison
#   lauf/        the decision and the run; uses all of them
#   testhilfe/   fixtures, for the tests of every folder (never below them)
# Every file below a folder counts (its tests and fuzz targets too, which may
# also use testhilfe/), so an include that would close a cycle fails the
# test; so does a folder of the module that is not in the list.
cmake_minimum_required(VERSION 3.20)
if(NOT WURZEL)
  message(FATAL_ERROR "WURZEL (the repository root) is not set")
endif()

set(_schichten allgemein audio umrechnung auftrag ablage bericht lauf testhilfe)
# Folders that hold no code.
set(_ohneCode texte)

set(_verstoesse "")
file(GLOB _eintraege LIST_DIRECTORIES true "${WURZEL}/ConverterKern/*")
foreach(_eintrag ${_eintraege})
  if(IS_DIRECTORY "${_eintrag}")
    get_filename_component(_name "${_eintrag}" NAME)
    if(NOT _name IN_LIST _schichten AND NOT _name IN_LIST _ohneCode)
      list(APPEND _verstoesse "ConverterKern/${_name}/: a folder the layering does not name")
    endif()
  endif()
endforeach()

list(LENGTH _schichten _anzahl)
math(EXPR _letzte "${_anzahl} - 1")
foreach(_i RANGE ${_letzte})
  list(GET _schichten ${_i} _ordner)
  # The folders above this one.
  set(_darueber "")
  math(EXPR _ab "${_i} + 1")
  if(_ab LESS_EQUAL _letzte)
    foreach(_j RANGE ${_ab} ${_letzte})
      list(GET _schichten ${_j} _o)
      list(APPEND _darueber ${_o})
    endforeach()
  endif()
  if(NOT _darueber)
    continue()
  endif()
  file(GLOB_RECURSE _dateien "${WURZEL}/ConverterKern/${_ordner}/*.h" "${WURZEL}/ConverterKern/${_ordner}/*.cpp")
  foreach(_datei ${_dateien})
    set(_verboten ${_darueber})
    # Tests and fuzz targets may use the shared fixtures.
    if(_datei MATCHES "/(tests|fuzz)/")
      list(REMOVE_ITEM _verboten testhilfe)
    endif()
    if(NOT _verboten)
      continue()
    endif()
    list(JOIN _verboten "|" _muster)
    file(STRINGS "${_datei}" _zeilen REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]ConverterKern/(${_muster})/")
    foreach(_zeile ${_zeilen})
      file(RELATIVE_PATH _rel "${WURZEL}" "${_datei}")
      list(APPEND _verstoesse "${_rel}: ${_zeile}")
    endforeach()
  endforeach()
endforeach()

if(_verstoesse)
  list(JOIN _verstoesse "\n  " _text)
  list(JOIN _schichten " < " _ordnung)
  message(FATAL_ERROR "includes against the layering ${_ordnung}:\n  ${_text}")
endif()
message(STATUS "layering of ConverterKern kept")
