# Shared build rules. Each folder adds itself; the top level only walks folders.

# Our own code: strict warnings, errors on warnings.
set(ZELTOR_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)
# GCC 12 at -O3 reports -Wrestrict inside std::string concatenation of its own headers, a false
# positive fixed in GCC 13: off for that compiler at that level only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZELTOR_WARNINGS $<$<CONFIG:Release>:-Wno-restrict>)
endif()

# A shared library names every symbol it needs, but in a clang sanitizer build: there the sanitizers'
# runtime is linked into the programs only, and a library takes its symbols from them when loaded.
if(ZELTOR_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(ZELTOR_NO_UNDEFINED)
else()
  set(ZELTOR_NO_UNDEFINED -Wl,--no-undefined)
endif()

# Add every direct child of DIR that has a CMakeLists.txt, in name order.
function(zeltor_add_subdirs dir)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# zeltor_deliverable(<target> FILE <ZELTOR_X.DLL> SOURCES ... [COMMON ...] [LIBS ...])
#  <target>_core : static library of the sources, linked directly by unit tests
#  <target>      : the shared library <FILE> in build/bin, exports from ./exports.map
function(zeltor_deliverable target)
  cmake_parse_arguments(D "" "FILE" "SOURCES;LIBS" ${ARGN})
  add_library(${target}_core STATIC ${D_SOURCES})
  target_compile_options(${target}_core PRIVATE ${ZELTOR_WARNINGS})
  set_target_properties(${target}_core PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target}_core PUBLIC winplat ${D_LIBS})

  add_library(${target} SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  get_filename_component(base ${D_FILE} NAME_WE)
  get_filename_component(ext ${D_FILE} EXT)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${target}_core -Wl,--no-whole-archive
    winplat ${D_LIBS})
  target_link_options(${target} PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/exports.map
    ${ZELTOR_NO_UNDEFINED})
endfunction()

# zeltor_resources(<target> SCRIPT <file.rc> [INCLUDES <dir>...] [DEPENDS <file>...]
#                  [PICTURES <file.pic>...])
#  compiles the resource script with zrc at build time into the resource table of <target>_core
#  (a small source and the blob of the resources' bytes it links in);
#  the library lists ZeltorResourceTable in its exports.map. Included files are tracked by a depfile.
#  PICTURES are drawn by bmpgen into <binary dir>/pictures first; the script includes their pictures.rc.
function(zeltor_resources target)
  cmake_parse_arguments(R "" "SCRIPT" "INCLUDES;DEPENDS;PICTURES" ${ARGN})
  get_filename_component(script ${R_SCRIPT} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  if(R_PICTURES)
    set(picture_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
    add_custom_command(OUTPUT ${picture_dir}/pictures.rc
      COMMAND ${CMAKE_COMMAND} -E make_directory ${picture_dir}
      COMMAND bmpgen -o ${picture_dir} ${R_PICTURES}
      DEPENDS bmpgen ${R_PICTURES}
      COMMENT "Drawing the pictures of ${target}" VERBATIM)
    list(APPEND R_INCLUDES ${picture_dir})
    list(APPEND R_DEPENDS ${picture_dir}/pictures.rc)
  endif()
  set(includes)
  foreach(dir ${R_INCLUDES})
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND includes -I ${dir})
  endforeach()
  # zrc writes the resources' bytes into <target>_resources.bin, which the source links in (.incbin).
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.bin)
  add_custom_command(OUTPUT ${out} ${blob}
    COMMAND zrc ${includes} -d ${out}.d -o ${out} ${script}
    DEPENDS zrc ${script} ${R_DEPENDS}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${R_SCRIPT}" VERBATIM)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${blob})
  target_sources(${target}_core PRIVATE ${out})
endfunction()

# Test programs with one of these labels are left out of this build (defined, not built, not run):
# the sanitizer build leaves out what the default build runs and the sanitizers add nothing to.
set(ZELTOR_TESTS_LEFT_OUT "" CACHE STRING "Labels of the test programs this build leaves out")

# GoogleTest and the standard headers most tests include, precompiled once for every test program
# (about a second less for each test source, a third of a clean build). It is made by a program
# compiled as the tests are (a compiler takes a precompiled header only from the same flags); its
# main comes from the test support.
function(zeltor_test_headers)
  if(TARGET zeltor_test_headers)
    return()
  endif()
  add_executable(zeltor_test_headers ${CMAKE_SOURCE_DIR}/cmake/test_headers.cpp)
  target_compile_options(zeltor_test_headers PRIVATE ${ZELTOR_WARNINGS} -O0)
  target_link_libraries(zeltor_test_headers PRIVATE zeltor_test_support GTest::gtest GTest::gmock)
  set_target_properties(zeltor_test_headers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_precompile_headers(zeltor_test_headers PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstdio>
    <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <sstream> <string> <vector>)
endfunction()

# zeltor_test(<name> SOURCES ... LIBS ...): one GoogleTest program, its cases registered with CTest.
function(zeltor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS ${name})
  endif()
  set(left_out)
  foreach(label ${T_LABELS})
    if(label IN_LIST ZELTOR_TESTS_LEFT_OUT)
      set(left_out EXCLUDE_FROM_ALL)
    endif()
  endforeach()
  add_executable(${name} ${left_out} ${T_SOURCES})
  # A test program's own code is compiled without the optimiser, whatever the build type: the test
  # sources are most of a build's work and gain nothing from it, and the libraries they test keep the
  # build type's flags.
  target_compile_options(${name} PRIVATE ${ZELTOR_WARNINGS} -O0)
  target_link_libraries(${name} PRIVATE zeltor_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  zeltor_test_headers()
  target_precompile_headers(${name} REUSE_FROM zeltor_test_headers)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(left_out)
    return()
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ZELTOR_BIN=${ZELTOR_BIN_DIR}"
    DISCOVERY_TIMEOUT 60)
  # Labels go on after discovery, from the list it leaves in <name>_TESTS: its PROPERTIES cannot
  # carry a list of several labels.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
