# The layering of the repository's code, checked by the test Schichten
# (cmake -DWURZEL=<repository> -P cmake/Schichten.cmake).
#
# Each layer below is a module, one of its folders, or a group of files in a
# module's top folder, with the layers it builds on (NUTZT). A file may
# include its own layer and everything its layer builds on, directly or
# through others; nothing else. MIT names sub-folders that belong to the
# layer (its platform stand-ins, a build tool), DATEIEN the files of a group
# (by name without extension). Folders named tests/ and fuzz/ hold the tests
# of the layer they lie in: they may include what their layer may, the
# tests of the layers it reaches, the test support (TEST layers) of the
# modules it reaches, Testhilfe/ everywhere, and what TESTS_NUTZEN names.
# Nothing but tests and test support includes test code.
#
# Within a layer, files include each other freely, but not in a circle: a
# file's unit is its folder and name without extension (X.h with X.cpp),
# and no unit may reach itself through the includes of the layer's code
# (tests aside). Where two units need each other, what both need belongs in
# a header below them.
#
# The test fails on an include against the order, on an order that runs in
# a circle, on units of one layer that include each other in a circle, and
# on a module or folder with code that no layer names.
#
# PROBE_DATEI and PROBE_ALS check one more file as if it lay at PROBE_ALS in
# the repository; PROBE_NUTZT ("a=b") adds a layer b that a builds on. Only
# the test of this check uses them (SchichtenProbe.cmake).
cmake_minimum_required(VERSION 3.20)
if(NOT WURZEL)
  message(FATAL_ERROR "WURZEL (the repository root) is not set")
endif()

set(_schichten "")
set(_fehler "")

function(_schluessel aus name)
  string(MAKE_C_IDENTIFIER "${name}" _k)
  set(${aus} ${_k} PARENT_SCOPE)
endfunction()

# Everything reached from the names given, along the lists ${praefix}<key>
# (each name's key as _schluessel makes it), the start included only when
# it is reached again.
function(_erreichbar aus praefix)
  set(_offen ${ARGN})
  set(_erreicht "")
  while(_offen)
    list(POP_FRONT _offen _n)
    if(NOT _n IN_LIST _erreicht)
      list(APPEND _erreicht ${_n})
      _schluessel(_kn "${_n}")
      list(APPEND _offen ${${praefix}${_kn}})
    endif()
  endwhile()
  set(${aus} ${_erreicht} PARENT_SCOPE)
endfunction()

# schicht(<name> [TEST] [FUER_ALLE_TESTS] [ORDNER <folder>] [MIT <sub-folder>...]
#         [DATEIEN <name>...] [NUTZT <layer>...] [TESTS_NUTZEN <layer>...])
function(schicht name)
  cmake_parse_arguments(S "TEST;FUER_ALLE_TESTS" "ORDNER" "MIT;DATEIEN;NUTZT;TESTS_NUTZEN" ${ARGN})
  if(NOT S_ORDNER)
    set(S_ORDNER ${name})
  endif()
  _schluessel(k "${name}")
  if(name IN_LIST _schichten)
    set(_fehler ${_fehler} "layer ${name} is named twice" PARENT_SCOPE)
  endif()
  set(_schichten ${_schichten} ${name} PARENT_SCOPE)
  set(_ordner_${k} ${S_ORDNER} PARENT_SCOPE)
  set(_nutzt_${k} ${S_NUTZT} PARENT_SCOPE)
  set(_testsNutzen_${k} ${S_TESTS_NUTZEN} PARENT_SCOPE)
  set(_test_${k} ${S_TEST} PARENT_SCOPE)
  set(_fuerAlle_${k} ${S_FUER_ALLE_TESTS} PARENT_SCOPE)
  set(_mit_${k} ${S_MIT} PARENT_SCOPE)
  set(_dateien_${k} ${S_DATEIEN} PARENT_SCOPE)
  if(S_DATEIEN)
    foreach(_d ${S_DATEIEN})
      _schluessel(kd "${S_ORDNER}/${_d}")
      set(_datei_${kd} ${name} PARENT_SCOPE)
    endforeach()
  else()
    _schluessel(ko "${S_ORDNER}")
    set(_einheit_${ko} ${name} PARENT_SCOPE)
    foreach(_m ${S_MIT})
      _schluessel(km "${S_ORDNER}/${_m}")
      set(_einheit_${km} ${name} PARENT_SCOPE)
    endforeach()
  endif()
endfunction()

# ---------------------------------------------------------------------------
# The order, from the bottom up.

# The low-level function interfaces, the stretcher and the shared core. The
# core's platform stand-ins sit below it; the window's styling (Stil/, on Qt)
# and the tuner's remote-control rules (Fernsteuerung/) build on it side by
# side, and nothing of the converter's cores reaches either.
schicht(TNFFT)
schicht(TNErkenner NUTZT TNFFT)
schicht(TovraneStretch)
schicht(TovraneCore/plattform)
schicht(TovraneCore NUTZT TovraneCore/plattform TNErkenner)
schicht(TovraneCore/Fernsteuerung MIT plattform NUTZT TovraneCore)
schicht(TovraneCore/Stil MIT werkzeug NUTZT TovraneCore)

# The tags module: the basics every layer shares (byte toolkit, chunk walk,
# box checks, WAV/AIFF tag chunks, texts, producer identifier, the records of
# Grundlagen.h); the reading layer on TagLib and the picture header reader
# (plattform/); the FLAC blocks (flac/); the transfer on top (the rest of the
# top folder: Metadaten, MetadatenFremd, FremdeEtiketten, ID3Schreiber,
# NachM4A). It uses nothing of the repository but the shared core.
schicht(Etiketten:Grundschicht ORDNER Etiketten
  DATEIEN Bytefolge EtikettenSprache Etikettenblock Grundlagen Hersteller M4aKisten Stueckweg
  NUTZT TovraneCore)
schicht(Etiketten/plattform NUTZT Etiketten:Grundschicht)
schicht(Etiketten/flac NUTZT Etiketten/plattform)
schicht(Etiketten NUTZT Etiketten/flac)

# The converter core, folder on folder; testhilfe/ holds the fixtures the
# tests of its folders share.
schicht(ConverterKern/allgemein MIT plattform NUTZT TovraneCore)
schicht(ConverterKern/audio MIT plattform NUTZT ConverterKern/allgemein Etiketten)
schicht(ConverterKern/umrechnung NUTZT ConverterKern/audio TovraneStretch)
schicht(ConverterKern/auftrag MIT plattform NUTZT ConverterKern/umrechnung)
schicht(ConverterKern/ablage NUTZT ConverterKern/auftrag)
schicht(ConverterKern/bericht NUTZT ConverterKern/ablage)
schicht(ConverterKern/lauf MIT plattform NUTZT ConverterKern/bericht)
schicht(ConverterKern/testhilfe TEST NUTZT ConverterKern/lauf)

# The program: what every front end needs; the command line and the view
# model side by side on the converter core (neither knows the other, nor any
# widget); the window over the view model: its pieces, the chooser, the open
# panels on it, the filing sheet, the result list and the completion screen,
# then its top folder (the main window) and the pictures of the whole window
# (abbild/); main.cpp and the tests of the program as a whole on top.
schicht(QuenlarConverter/gemeinsam MIT plattform NUTZT TovraneCore)
schicht(QuenlarConverter/kommandozeile MIT plattform NUTZT QuenlarConverter/gemeinsam ConverterKern/lauf)
schicht(QuenlarConverter/modell MIT plattform NUTZT QuenlarConverter/gemeinsam ConverterKern/lauf)
schicht(QuenlarConverter/fenster/bausteine NUTZT TovraneCore/Stil)
# Its tests work the chooser through the open panels.
schicht(QuenlarConverter/fenster/waehler NUTZT QuenlarConverter/fenster/bausteine QuenlarConverter/modell
  TESTS_NUTZEN QuenlarConverter/fenster/plattform)
schicht(QuenlarConverter/fenster/plattform NUTZT QuenlarConverter/fenster/waehler)
schicht(QuenlarConverter/fenster/einsortieren NUTZT QuenlarConverter/fenster/plattform)
schicht(QuenlarConverter/fenster/karten NUTZT QuenlarConverter/fenster/bausteine QuenlarConverter/modell)
schicht(QuenlarConverter/fenster/feier NUTZT QuenlarConverter/fenster/bausteine QuenlarConverter/modell)
schicht(QuenlarConverter/fenster
  NUTZT QuenlarConverter/fenster/einsortieren QuenlarConverter/fenster/karten QuenlarConverter/fenster/feier)
schicht(QuenlarConverter/fenster/abbild NUTZT QuenlarConverter/fenster)
schicht(QuenlarConverter NUTZT QuenlarConverter/fenster/abbild QuenlarConverter/kommandozeile)
schicht(QuenlarConverter/testhilfe TEST NUTZT ConverterKern/audio Etiketten)
schicht(QuenlarConverter/modell/testhilfe TEST NUTZT QuenlarConverter/modell)
schicht(QuenlarConverter/fenster/testhilfe TEST NUTZT QuenlarConverter/fenster/abbild)

# The test support of every module, and the benchmarks.
schicht(Testhilfe TEST FUER_ALLE_TESTS NUTZT TovraneCore/Stil)
schicht(bench TEST NUTZT QuenlarConverter/fenster)

# ---------------------------------------------------------------------------
# The check.

if(PROBE_NUTZT)
  string(REPLACE "=" ";" _probe "${PROBE_NUTZT}")
  list(GET _probe 0 _von)
  list(GET _probe 1 _zu)
  _schluessel(k "${_von}")
  list(APPEND _nutzt_${k} ${_zu})
endif()

# The table itself: names that exist, folders and files that are there.
foreach(_s ${_schichten})
  _schluessel(k "${_s}")
  if(NOT IS_DIRECTORY "${WURZEL}/${_ordner_${k}}")
    list(APPEND _fehler "layer ${_s}: the folder ${_ordner_${k}}/ is not there")
  endif()
  foreach(_m ${_mit_${k}})
    if(NOT IS_DIRECTORY "${WURZEL}/${_ordner_${k}}/${_m}")
      list(APPEND _fehler "layer ${_s}: the folder ${_ordner_${k}}/${_m}/ is not there")
    endif()
  endforeach()
  foreach(_d ${_dateien_${k}})
    file(GLOB _da "${WURZEL}/${_ordner_${k}}/${_d}.*")
    if(NOT _da)
      list(APPEND _fehler "layer ${_s}: no file ${_ordner_${k}}/${_d}.*")
    endif()
  endforeach()
  foreach(_n ${_nutzt_${k}} ${_testsNutzen_${k}})
    if(NOT _n IN_LIST _schichten)
      list(APPEND _fehler "layer ${_s} builds on ${_n}, which the order does not name")
    endif()
  endforeach()
endforeach()
if(_fehler)
  list(JOIN _fehler "\n  " _text)
  message(FATAL_ERROR "the order of the layers is not sound:\n  ${_text}")
endif()

# What each layer reaches, and the order's circles.
set(_kreis "")
foreach(_s ${_schichten})
  _schluessel(k "${_s}")
  _erreichbar(_erreicht _nutzt_ ${_nutzt_${k}})
  if(_s IN_LIST _erreicht)
    list(APPEND _kreis ${_s})
  endif()
  set(_alle_${k} ${_s} ${_erreicht})
endforeach()
if(_kreis)
  list(JOIN _kreis ", " _text)
  message(FATAL_ERROR "the order runs in a circle through: ${_text}")
endif()
foreach(_s ${_schichten})
  _schluessel(k "${_s}")
  # Tests of a layer: what it reaches, what TESTS_NUTZEN reaches, and the
  # test support of the modules among them.
  set(_tests ${_alle_${k}})
  foreach(_n ${_testsNutzen_${k}})
    _schluessel(kn "${_n}")
    list(APPEND _tests ${_alle_${kn}})
  endforeach()
  set(_module "")
  foreach(_n ${_tests})
    _schluessel(kn "${_n}")
    string(REGEX MATCH "^[^/]+" _modul "${_ordner_${kn}}")
    list(APPEND _module ${_modul})
  endforeach()
  set(_testsAlle_${k} ${_tests})
  set(_module_${k} ${_module})
endforeach()

# The layer of a repository path (empty when no layer names its folder), and
# whether it is test code.
function(_zuordnen rel aus_schicht aus_test)
  get_filename_component(_dir "${rel}" DIRECTORY)
  get_filename_component(_stamm "${rel}" NAME_WE)
  string(REPLACE "/" ";" _teile "${_dir}")
  set(_test FALSE)
  set(_d "")
  foreach(_t ${_teile})
    if(_t STREQUAL "tests" OR _t STREQUAL "fuzz")
      set(_test TRUE)
      break()
    endif()
    list(APPEND _d ${_t})
  endforeach()
  list(JOIN _d "/" _ordner)
  _schluessel(kd "${_ordner}/${_stamm}")
  _schluessel(ko "${_ordner}")
  set(_s "")
  if(NOT _test AND DEFINED _datei_${kd})
    set(_s ${_datei_${kd}})
  elseif(DEFINED _einheit_${ko})
    set(_s ${_einheit_${ko}})
  endif()
  if(_s)
    _schluessel(ks "${_s}")
    if(_test_${ks})
      set(_test TRUE)
    endif()
  endif()
  set(${aus_schicht} "${_s}" PARENT_SCOPE)
  set(${aus_test} ${_test} PARENT_SCOPE)
endfunction()

# The modules and other top folders (hidden ones and build trees aside).
file(GLOB _oben RELATIVE "${WURZEL}" "${WURZEL}/*")
set(_dateien "")
set(_wurzelordner "")
foreach(_o ${_oben})
  if(_o MATCHES "^\\." OR NOT IS_DIRECTORY "${WURZEL}/${_o}" OR EXISTS "${WURZEL}/${_o}/CMakeCache.txt")
    continue()
  endif()
  list(APPEND _wurzelordner ${_o})
  file(GLOB_RECURSE _hier RELATIVE "${WURZEL}"
    "${WURZEL}/${_o}/*.h" "${WURZEL}/${_o}/*.hpp" "${WURZEL}/${_o}/*.c" "${WURZEL}/${_o}/*.cc" "${WURZEL}/${_o}/*.cpp")
  list(APPEND _dateien ${_hier})
endforeach()
set(_pfade "")
foreach(_rel ${_dateien})
  list(APPEND _pfade "${WURZEL}/${_rel}")
endforeach()
if(PROBE_DATEI)
  list(APPEND _dateien ${PROBE_ALS})
  list(APPEND _pfade ${PROBE_DATEI})
endif()

# The unit of a repository path: its folder and its name up to the first dot.
function(_einheit rel aus)
  get_filename_component(_dir "${rel}" DIRECTORY)
  get_filename_component(_stamm "${rel}" NAME_WE)
  set(${aus} "${_dir}/${_stamm}" PARENT_SCOPE)
endfunction()

set(_ungenannt "")
set(_verstoesse "")
set(_einheiten "")
list(LENGTH _dateien _anzahl)
math(EXPR _letzte "${_anzahl} - 1")
foreach(_i RANGE ${_letzte})
  list(GET _dateien ${_i} _rel)
  list(GET _pfade ${_i} _pfad)
  _zuordnen("${_rel}" _x _xtest)
  if(NOT _x)
    get_filename_component(_dir "${_rel}" DIRECTORY)
    list(APPEND _ungenannt "${_dir}/")
    continue()
  endif()
  _schluessel(kx "${_x}")
  get_filename_component(_hierOrdner "${WURZEL}/${_rel}" DIRECTORY)
  file(STRINGS "${_pfad}" _zeilen REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(_zeile ${_zeilen})
    # (a ";" in a comment behind an include splits its line in two)
    if(NOT _zeile MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" _ziel "${_zeile}")
    if(NOT _ziel MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" _modul "${_ziel}")
    if(NOT _modul IN_LIST _wurzelordner)
      # A path beside the file would name no module and pass by this check.
      if(EXISTS "${_hierOrdner}/${_ziel}")
        list(APPEND _verstoesse "${_rel}: ${_zeile}  [names no module]")
      endif()
      continue()
    endif()
    _zuordnen("${_ziel}" _u _utest)
    if(NOT _u)
      list(APPEND _verstoesse "${_rel}: ${_zeile}  [a folder no layer names]")
      continue()
    endif()
    _schluessel(ku "${_u}")
    if(NOT _xtest AND NOT _utest AND _u STREQUAL _x)
      _einheit("${_rel}" _von)
      _einheit("${_ziel}" _nach)
      if(NOT _von STREQUAL _nach)
        _schluessel(kv "${_von}")
        if(NOT DEFINED _kanten_${kv})
          list(APPEND _einheiten ${_von})
          set(_schicht_${kv} ${_x})
        endif()
        list(APPEND _kanten_${kv} ${_nach})
      endif()
    endif()
    if(NOT _xtest)
      if(_utest)
        list(APPEND _verstoesse "${_rel}: ${_zeile}  [${_x} includes test code]")
      elseif(NOT _u IN_LIST _alle_${kx})
        list(APPEND _verstoesse "${_rel}: ${_zeile}  [${_x} includes ${_u}]")
      endif()
      continue()
    endif()
    if(_u IN_LIST _testsAlle_${kx} OR _fuerAlle_${ku})
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" _umodul "${_ordner_${ku}}")
    if(_test_${ku} AND _umodul IN_LIST _module_${kx})
      continue()
    endif()
    list(APPEND _verstoesse "${_rel}: ${_zeile}  [tests of ${_x} include ${_u}]")
  endforeach()
endforeach()

# Circles among the units of one layer: every unit that reaches itself, with
# the units it reaches and that reach it back.
set(_imKreis "")
foreach(_e ${_einheiten})
  _schluessel(ke "${_e}")
  _erreichbar(_erreicht _kanten_ ${_kanten_${ke}})
  set(_reicht_${ke} ${_erreicht})
  if(_e IN_LIST _erreicht)
    list(APPEND _imKreis ${_e})
  endif()
endforeach()
set(_gemeldet "")
foreach(_e ${_imKreis})
  if(_e IN_LIST _gemeldet)
    continue()
  endif()
  _schluessel(ke "${_e}")
  set(_kreis ${_e})
  foreach(_n ${_reicht_${ke}})
    _schluessel(kn "${_n}")
    if(NOT _n STREQUAL _e AND _e IN_LIST _reicht_${kn})
      list(APPEND _kreis ${_n})
    endif()
  endforeach()
  list(SORT _kreis)
  list(APPEND _gemeldet ${_kreis})
  list(JOIN _kreis ", " _text)
  list(APPEND _verstoesse "files of ${_schicht_${ke}} include each other in a circle: ${_text}")
endforeach()

if(_ungenannt)
  list(REMOVE_DUPLICATES _ungenannt)
  list(TRANSFORM _ungenannt APPEND ": a folder with code that no layer names")
  list(APPEND _verstoesse ${_ungenannt})
endif()
if(_verstoesse)
  list(JOIN _verstoesse "\n  " _text)
  message(FATAL_ERROR "includes against the order of the layers (cmake/Schichten.cmake):\n  ${_text}")
endif()
list(LENGTH _schichten _n)
message(STATUS "order of ${_n} layers kept by ${_anzahl} files")
