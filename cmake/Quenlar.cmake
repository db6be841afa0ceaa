# Helpers shared by every module's CMakeLists.

# quenlar_module(NAME [ORDNER DIR] [OHNE SUBFOLDER...] [DEPS ...])
# One static library from every .cpp below DIR (default: the current source
# folder), tests/, testhilfe/, fuzz/ and bench/ folders excluded, and so are
# the sub-folders named after OHNE (they are libraries of their own). Every
# include names its module from the repository root
# (#include "ConverterKern/auftrag/Auftrag.h"), so the root is the one include
# directory, beside the folder of generated headers.
function(quenlar_module name)
  cmake_parse_arguments(QM "" "ORDNER" "OHNE;DEPS" ${ARGN})
  if(NOT QM_ORDNER)
    set(QM_ORDNER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${QM_ORDNER}/*.cpp)
  list(FILTER _src EXCLUDE REGEX "/(tests|testhilfe|fuzz|bench)/")
  foreach(_ohne ${QM_OHNE})
    list(FILTER _src EXCLUDE REGEX "^${QM_ORDNER}/${_ohne}/")
  endforeach()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${QM_DEPS})
  get_filename_component(_modul ${QM_ORDNER} NAME)
  quenlar_ressourcen(${name} ${_modul})
endfunction()

# quenlar_ressourcen(TARGET MODULE)
# A module's resource files (the folder ressourcen/ beside its sources, when
# there is one) go to <build>/share/quenlar-converter/MODULE at build time and
# to <prefix>/share/quenlar-converter/MODULE on install; Paket.h finds them.
function(quenlar_ressourcen target modul)
  set(_quelle ${CMAKE_CURRENT_SOURCE_DIR}/ressourcen)
  if(ARGC GREATER 2)
    set(_quelle ${ARGV2}/ressourcen)
  endif()
  if(NOT IS_DIRECTORY ${_quelle})
    return()
  endif()
  add_custom_target(${target}_ressourcen ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${_quelle} ${CMAKE_BINARY_DIR}/share/quenlar-converter/${modul}
    COMMENT "Staging resources of ${modul}")
  add_dependencies(${target} ${target}_ressourcen)
  install(DIRECTORY ${_quelle}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quenlar-converter/${modul})
  quenlar_installordner(${CMAKE_INSTALL_DATADIR}/quenlar-converter/${modul})
endfunction()

# quenlar_installordner(DIR...)
# Names the folders (relative to the install prefix) that install rules write
# into, so that the install lists those it made in its manifest
# (cmake/Installordner.cmake) and uninstalling removes them too.
function(quenlar_installordner)
  set_property(GLOBAL APPEND PROPERTY QUENLAR_INSTALLORDNER ${ARGN})
endfunction()

# quenlar_texte(TARGET TABLE_DIR SYMBOL)
# Compiles the text tables TABLE_DIR/<lang>.tsv into TARGET, as a function
# `const TexteRoh& SYMBOL()` (see TovraneCore/Texte.h).
function(quenlar_texte target dir symbol)
  file(GLOB _tabs CONFIGURE_DEPENDS ${dir}/*.tsv)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${_out} -DSYMBOL=${symbol} -DDIR=${dir}
            -P ${PROJECT_SOURCE_DIR}/cmake/TexteEinbetten.cmake
    DEPENDS ${_tabs} ${PROJECT_SOURCE_DIR}/cmake/TexteEinbetten.cmake
    COMMENT "Embedding text tables of ${target}")
  target_sources(${target} PRIVATE ${_out})
endfunction()

# quenlar_tests(TARGET [NAME PREFIX] [ORDNER DIR...] [PROGRAMM EXE])
# One GoogleTest executable per DIR/tests/*_test.cpp (DIR default: the
# current source folder; relative folders are taken from it), linked with
# TARGET and the test support (Testhilfe/), each a CTest test named
# PREFIX_<file> (PREFIX default: TARGET). Python or shell helpers beside a
# test are found through QUENLAR_TEST_DIR. With PROGRAMM, the end-to-end
# tests are built after that executable, since they run it. The names of
# the executables made are left in QUENLAR_TESTPROGRAMME.
function(quenlar_tests target)
  set(QUENLAR_TESTPROGRAMME "" PARENT_SCOPE)
  if(NOT QUENLAR_TESTS)
    return()
  endif()
  set(_gemacht "")
  cmake_parse_arguments(QT "" "NAME;PROGRAMM" "ORDNER" ${ARGN})
  if(NOT QT_NAME)
    set(QT_NAME ${target})
  endif()
  if(NOT QT_ORDNER)
    set(QT_ORDNER .)
  endif()
  foreach(_ordner ${QT_ORDNER})
    get_filename_component(_ordner ${_ordner} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB _tests CONFIGURE_DEPENDS ${_ordner}/tests/*_test.cpp)
    foreach(_t ${_tests})
      get_filename_component(_n ${_t} NAME_WE)
      set(_exe ${QT_NAME}_${_n})
      add_executable(${_exe} ${_t})
      list(APPEND _gemacht ${_exe})
      # Beside bin/: <build>/tests/../share holds the staged resources, so
      # tests find them by the same rule as the program.
      set_target_properties(${_exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      target_link_libraries(${_exe} PRIVATE ${target} Testhilfe GTest::gtest GTest::gtest_main GTest::gmock
                                            Threads::Threads)
      target_compile_definitions(${_exe} PRIVATE
        QUENLAR_TEST_DIR="${_ordner}/tests"
        QUENLAR_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
        QUENLAR_CMAKE="${CMAKE_COMMAND}")
      add_test(NAME ${_exe} COMMAND ${_exe})
      # Files named *_e2e_test.cpp are slow end-to-end tests: not run again
      # in the sanitizer build.
      if(_n MATCHES "_e2e_test$")
        set(_label e2e)
        if(QT_PROGRAMM)
          add_dependencies(${_exe} ${QT_PROGRAMM})
        endif()
      else()
        set(_label unit)
      endif()
      set_tests_properties(${_exe} PROPERTIES TIMEOUT 600 LABELS ${_label}
        ENVIRONMENT "LANGUAGE=;LC_ALL=C.UTF-8;LANG=de_DE.UTF-8;QUENLAR_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
    endforeach()
  endforeach()
  set(QUENLAR_TESTPROGRAMME ${_gemacht} PARENT_SCOPE)
endfunction()

# quenlar_qt_tests(TARGET [NAME PREFIX] [ORDNER DIR...] [PROGRAMM EXE])
# quenlar_tests for code on Qt: each test also links QtTest, runs moc, runs
# on Qt's offscreen platform (no display needed) and takes the leak
# suppressions of libraries below Qt (cmake/qt-lsan.supp).
function(quenlar_qt_tests target)
  quenlar_tests(${target} ${ARGN})
  foreach(_exe ${QUENLAR_TESTPROGRAMME})
    target_link_libraries(${_exe} PRIVATE Qt6::Test)
    set_target_properties(${_exe} PROPERTIES AUTOMOC ON)
    set_property(TEST ${_exe} APPEND PROPERTY ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/qt-lsan.supp")
  endforeach()
endfunction()

# quenlar_fuzz(NAME LIBS lib... [INSTRUMENT lib...])
# A libFuzzer target fuzz_NAME from NAME_fuzz.cpp beside the calling
# CMakeLists, linked with LIBS, built to <build>/fuzz with the fuzzer and
# ASan/UBSan; the libraries under INSTRUMENT are compiled with coverage and
# the sanitizers as well (once each). Only in a tree made with
# -DQUENLAR_FUZZ=ON and clang; scripts/fuzz-run builds and runs them.
function(quenlar_fuzz name)
  cmake_parse_arguments(QF "" "" "LIBS;INSTRUMENT" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUENLAR_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(_san address,undefined)
  set(_fuzz -fsanitize=fuzzer,${_san} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  set(_instr -fsanitize=fuzzer-no-link,${_san} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  foreach(_lib ${QF_INSTRUMENT})
    get_target_property(_schon ${_lib} QUENLAR_FUZZ_INSTRUMENTIERT)
    if(NOT _schon)
      target_compile_options(${_lib} PRIVATE ${_instr})
      set_target_properties(${_lib} PROPERTIES QUENLAR_FUZZ_INSTRUMENTIERT ON)
    endif()
  endforeach()
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp)
  target_compile_options(fuzz_${name} PRIVATE ${_fuzz})
  target_link_options(fuzz_${name} PRIVATE ${_fuzz})
  target_link_libraries(fuzz_${name} PRIVATE ${QF_LIBS})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
