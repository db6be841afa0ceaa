# The test Schichten_Probe: the layering check (Schichten.cmake) on the
# repository with one planted file or one planted step of the order, each
# case with what the check must say (nothing: it must pass).
# cmake -DWURZEL=<repository> -DARBEIT=<scratch folder> -P SchichtenProbe.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT WURZEL OR NOT ARBEIT)
  message(FATAL_ERROR "WURZEL (the repository root) and ARBEIT (a scratch folder) must be set")
endif()

# Each case: the path the file stands at | its include | what the check says.
set(_faelle
  "ConverterKern/lauf/Probe.cpp|#include \"ConverterKern/audio/Tondatei.h\"|"
  "QuenlarConverter/fenster/Probe.cpp|#include \"QuenlarConverter/modell/Modell.h\"|"
  "ConverterKern/audio/tests/Probe_test.cpp|#include \"ConverterKern/testhilfe/AblageTestHilfe.h\"|"
  "QuenlarConverter/kommandozeile/tests/Probe_test.cpp|#include \"ConverterKern/testhilfe/AblageTestHilfe.h\"|"
  "TovraneCore/Stil/tests/Probe_test.cpp|#include \"Testhilfe/QtTesthilfe.h\"|"
  "Etiketten/flac/Probe.cpp|#include \"Etiketten/plattform/Bildkopf.h\"|"
  "ConverterKern/audio/Probe.cpp|#include \"ConverterKern/lauf/AuftragLauf.h\"|[ConverterKern/audio includes ConverterKern/lauf]"
  "ConverterKern/audio/tests/Probe_test.cpp|#include \"ConverterKern/lauf/AuftragLauf.h\"|[tests of ConverterKern/audio include ConverterKern/lauf]"
  "TovraneCore/Probe.cpp|#include \"Etiketten/Metadaten.h\"|[TovraneCore includes Etiketten]"
  "Etiketten/plattform/Probe.cpp|#include \"Etiketten/flac/FlacKopf.h\"|[Etiketten/plattform includes Etiketten/flac]"
  "Etiketten/Bytefolge.cpp|#include \"Etiketten/Metadaten.h\"|[Etiketten:Grundschicht includes Etiketten]"
  "ConverterKern/umrechnung/Probe.cpp|#include \"TovraneCore/Stil/Abbildner.h\"|[ConverterKern/umrechnung includes TovraneCore/Stil]"
  "QuenlarConverter/modell/Probe.cpp|#include \"QuenlarConverter/fenster/Hauptfenster.h\"|[QuenlarConverter/modell includes QuenlarConverter/fenster]"
  "QuenlarConverter/kommandozeile/Probe.cpp|#include \"QuenlarConverter/modell/Modell.h\"|[QuenlarConverter/kommandozeile includes QuenlarConverter/modell]"
  "QuenlarConverter/fenster/karten/Probe.cpp|#include \"QuenlarConverter/fenster/Hauptfenster.h\"|[QuenlarConverter/fenster/karten includes QuenlarConverter/fenster]"
  "ConverterKern/lauf/Probe.cpp|#include \"ConverterKern/testhilfe/AblageTestHilfe.h\"|[ConverterKern/lauf includes test code]"
  "TovraneCore/Probe.cpp|#include \"Testhilfe/Testhilfe.h\"|[TovraneCore includes test code]"
  "Etiketten/flac/Probe.cpp|#include \"../Metadaten.h\"|[names no module]"
  "ConverterKern/neu/Probe.cpp|#include <string>|ConverterKern/neu/: a folder with code that no layer names"
  "Neu/Probe.cpp|#include <string>|Neu/: a folder with code that no layer names"
  "ConverterKern/lauf/Probe.cpp|#include \"ConverterKern/neu/Probe.h\"|[a folder no layer names]"
  # A second file of the unit Stilfarben (Stilfarben.h with .cpp and this
  # one) that includes Erscheinung.h, which includes Stilfarben.h.
  "TovraneCore/Stil/Stilfarben.cc|#include \"TovraneCore/Stil/Erscheinung.h\"|files of TovraneCore/Stil include each other in a circle: TovraneCore/Stil/Erscheinung, TovraneCore/Stil/Stilfarben"
)

set(_misslungen "")
set(_datei "${ARBEIT}/Probe.cpp")
foreach(_fall ${_faelle})
  string(REPLACE "|" ";" _teile "${_fall}")
  list(GET _teile 0 _als)
  list(GET _teile 1 _zeile)
  list(LENGTH _teile _n)
  set(_erwartet "")
  if(_n GREATER 2)
    list(GET _teile 2 _erwartet)
  endif()
  file(WRITE "${_datei}" "${_zeile}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DWURZEL=${WURZEL} -DPROBE_DATEI=${_datei} -DPROBE_ALS=${_als}
                          -P ${CMAKE_CURRENT_LIST_DIR}/Schichten.cmake
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _aus ERROR_VARIABLE _aus)
  string(REPLACE "\n" " " _aus "${_aus}")
  string(REGEX REPLACE " +" " " _aus "${_aus}")
  if(NOT _erwartet AND NOT _rc EQUAL 0)
    list(APPEND _misslungen "${_als} with ${_zeile}: refused, but it keeps the order: ${_aus}")
  elseif(_erwartet)
    if(_erwartet MATCHES "^\\[")
      string(FIND "${_aus}" "${_als}: ${_zeile} ${_erwartet}" _stelle)
    else()
      string(FIND "${_aus}" "${_erwartet}" _stelle)
    endif()
    if(_rc EQUAL 0 OR _stelle EQUAL -1)
      list(APPEND _misslungen "${_als} with ${_zeile}: expected \"${_erwartet}\", got (${_rc}): ${_aus}")
    endif()
  endif()
endforeach()

# An order that runs in a circle.
execute_process(COMMAND ${CMAKE_COMMAND} -DWURZEL=${WURZEL} -DPROBE_NUTZT=TNFFT=TNErkenner
                        -P ${CMAKE_CURRENT_LIST_DIR}/Schichten.cmake
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _aus ERROR_VARIABLE _aus)
string(REPLACE "\n" " " _aus "${_aus}")
if(_rc EQUAL 0 OR NOT _aus MATCHES "runs in a circle through: TNFFT, TNErkenner")
  list(APPEND _misslungen "TNFFT on TNErkenner: expected a circle, got (${_rc}): ${_aus}")
endif()

if(_misslungen)
  list(JOIN _misslungen "\n  " _text)
  message(FATAL_ERROR "the layering check went wrong:\n  ${_text}")
endif()
message(STATUS "the layering check refuses what it must")
