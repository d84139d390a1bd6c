# Modules loaded as data and their resources: .res streams in our ELF files'
# .rsrc section, PE resource directories, lookup by language, strings, icons.
pkg_check_modules(LUMATAP_PNG REQUIRED IMPORTED_TARGET libpng)
target_sources(lumatap_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/elf_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pe_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_lookup.cpp)
target_link_libraries(lumatap_win32 PRIVATE PkgConfig::LUMATAP_PNG)

foreach(parser res pe elf)
  lumatap_fuzzer(${parser}_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${parser}_fuzz.cpp
    LIBS lumatap_win32
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/${parser}
    MAX_LEN 65536)
endforeach()

# Tests: a program carrying lumatest.rc in its own .rsrc section, and
# resource-only Windows programs (PE32+, and PE32 by conversion) built from
# vantrel_fixture.rc by the cross tools.
set(res_testdata ${CMAKE_CURRENT_LIST_DIR}/testdata/resources)
set(test_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/test_icon)
add_custom_command(
  OUTPUT ${test_icon_dir}/lumatest.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${test_icon_dir}
  COMMAND icongen decoder-test ${test_icon_dir}/lumatest.ico
  DEPENDS icongen
  COMMENT "Drawing the resource tests' icon"
  VERBATIM)
add_custom_target(lumatap_test_icon DEPENDS ${test_icon_dir}/lumatest.ico)
set_property(GLOBAL PROPERTY LUMATAP_TEST_ICON_DIR ${test_icon_dir})
find_program(LUMATAP_MINGW_LD x86_64-w64-mingw32-ld REQUIRED)
find_program(LUMATAP_MINGW_OBJCOPY x86_64-w64-mingw32-objcopy REQUIRED)
lumatap_test(lumatap_resources_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/resources_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/resource_parsers_test.cpp
  LIBS lumatap_win32
  LABELS unit)
lumatap_add_resources(lumatap_resources_test ${res_testdata}/lumatest.rc
  INCLUDE_DIRS ${test_icon_dir}
  DEPENDS
    ${test_icon_dir}/lumatest.ico ${res_testdata}/default.htm ${res_testdata}/selection_en.htm
    ${res_testdata}/selection_de.htm ${res_testdata}/selection_ja.htm)

set(fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/resources_fixtures)
add_custom_command(
  OUTPUT ${fixture_dir}/vantrel.res ${fixture_dir}/vantrel.exe ${fixture_dir}/vantrel32.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${fixture_dir}
  COMMAND ${LUMATAP_WINDRES} --preprocessor=${LUMATAP_RC_CPP}
    --preprocessor-arg=-nostdinc --preprocessor-arg=-DRC_INVOKED -c 65001 -I${LUMATAP_RC_INCLUDE_DIR} -I${test_icon_dir}
    -O res -i ${res_testdata}/vantrel_fixture.rc -o ${fixture_dir}/vantrel.res
  COMMAND ${LUMATAP_WINDRES} -O coff -i ${fixture_dir}/vantrel.res -o ${fixture_dir}/vantrel.o
  COMMAND ${LUMATAP_MINGW_LD} --subsystem windows -e 0 --image-base 0x140000000
    -o ${fixture_dir}/vantrel.exe ${fixture_dir}/vantrel.o
  COMMAND ${LUMATAP_MINGW_OBJCOPY} -O pei-i386 ${fixture_dir}/vantrel.exe ${fixture_dir}/vantrel32.exe
  DEPENDS ${res_testdata}/vantrel_fixture.rc ${test_icon_dir}/lumatest.ico ${res_testdata}/selection_en.htm
    ${LUMATAP_RC_INCLUDE_DIR}/lumatap_rc.h
  WORKING_DIRECTORY ${res_testdata}
  COMMENT "Building the resource-only Windows fixtures"
  VERBATIM)
add_custom_target(lumatap_resources_fixtures DEPENDS ${fixture_dir}/vantrel.exe ${fixture_dir}/vantrel32.exe)
add_dependencies(lumatap_resources_fixtures lumatap_test_icon)
add_dependencies(lumatap_resources_test lumatap_resources_fixtures lumatap_test_icon)
target_compile_definitions(lumatap_resources_test PRIVATE
  LUMATAP_RES_FIXTURES="${fixture_dir}" LUMATAP_RES_TESTDATA="${res_testdata}")
