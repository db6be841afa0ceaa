# The layering of the converter core's job folders, checked by the test
# ConverterKern_Schichten (cmake -DWURZEL=<repository> -P Schichten.cmake):
#   auftrag/  the job model; includes nothing of ablage/ or lauf/
#   ablage/   filing; uses auftrag/, includes nothing of lauf/
#   lauf/     the decision and the run; uses both
# Every file below a folder counts (its tests and fuzz targets too), so an
# include that would close a cycle again fails the test.
if(NOT WURZEL)
  message(FATAL_ERROR "WURZEL (the repository root) is not set")
endif()

set(_verstoesse "")
function(pruefe ordner verboten)
  file(GLOB_RECURSE _dateien "${WURZEL}/ConverterKern/${ordner}/*.h" "${WURZEL}/ConverterKern/${ordner}/*.cpp")
  foreach(_datei ${_dateien})
    file(STRINGS "${_datei}" _zeilen REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]ConverterKern/(${verboten})/")
    foreach(_zeile ${_zeilen})
      file(RELATIVE_PATH _rel "${WURZEL}" "${_datei}")
      list(APPEND _verstoesse "${_rel}: ${_zeile}")
    endforeach()
  endforeach()
  set(_verstoesse "${_verstoesse}" PARENT_SCOPE)
endfunction()

pruefe(auftrag "ablage|lauf")
pruefe(ablage "lauf")

if(_verstoesse)
  list(JOIN _verstoesse "\n  " _text)
  message(FATAL_ERROR "includes against the layering auftrag/ < ablage/ < lauf/:\n  ${_text}")
endif()
message(STATUS "layering auftrag/ < ablage/ < lauf/ kept")
