# The web browser control over WebKitGTK, the res: protocol and the page
# bridge, with the module WebKit's web process loads (extension/).
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(WEBKIT_WEBEXT REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)

set(LUMATAP_BROWSER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LUMATAP_WEBEXT_DIR ${PROJECT_BINARY_DIR}/bin/webext)

# Pure parts, shared with the web-process module and the tests.
add_library(lumatap_browser_core STATIC
  ${LUMATAP_BROWSER_DIR}/res_url.cpp
  ${LUMATAP_BROWSER_DIR}/snapshot.cpp)
target_include_directories(lumatap_browser_core PUBLIC ${PROJECT_SOURCE_DIR}/platform)

# The web-process module's values and handles, apart for their unit test.
pkg_check_modules(JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
add_library(lumatap_browser_script STATIC
  ${LUMATAP_BROWSER_DIR}/extension/handles.cpp
  ${LUMATAP_BROWSER_DIR}/extension/values.cpp)
target_link_libraries(lumatap_browser_script PUBLIC lumatap_browser_core lumatap_com PkgConfig::JSC)

# The page's script, embedded as a string at build time.
set(LUMATAP_BOOTSTRAP_INC ${CMAKE_CURRENT_BINARY_DIR}/generated/bootstrap.js.inc)
add_custom_command(
  OUTPUT ${LUMATAP_BOOTSTRAP_INC}
  COMMAND ${CMAKE_COMMAND} -DIN=${LUMATAP_BROWSER_DIR}/extension/bootstrap.js -DOUT=${LUMATAP_BOOTSTRAP_INC}
          -P ${LUMATAP_BROWSER_DIR}/extension/embed_script.cmake
  DEPENDS ${LUMATAP_BROWSER_DIR}/extension/bootstrap.js ${LUMATAP_BROWSER_DIR}/extension/embed_script.cmake
  COMMENT "Embedding the web-process script")

add_library(lumatap_browser_extension MODULE
  ${LUMATAP_BROWSER_DIR}/extension/extension.cpp
  ${LUMATAP_BROWSER_DIR}/extension/bootstrap.cpp
  ${LUMATAP_BOOTSTRAP_INC})
target_include_directories(lumatap_browser_extension PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(lumatap_browser_extension PRIVATE lumatap_browser_script lumatap_remoting PkgConfig::WEBKIT_WEBEXT)
# The web process loads every module of its folder, so this one has a folder of its own.
set_target_properties(lumatap_browser_extension PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LUMATAP_WEBEXT_DIR})

add_library(lumatap_browser STATIC
  ${LUMATAP_BROWSER_DIR}/bridge_host.cpp
  ${LUMATAP_BROWSER_DIR}/control.cpp
  ${LUMATAP_BROWSER_DIR}/documents.cpp
  ${LUMATAP_BROWSER_DIR}/res_protocol.cpp
  ${LUMATAP_BROWSER_DIR}/sandbox_probe.cpp
  ${LUMATAP_BROWSER_DIR}/web_settings.cpp)
target_link_libraries(lumatap_browser
  PUBLIC lumatap_browser_core lumatap_afx lumatap_remoting lumatap_resources lumatap_shell lumatap_text lumatap_windows
  PRIVATE PkgConfig::WEBKIT)
target_compile_definitions(lumatap_browser PRIVATE LUMATAP_BROWSER_EXTENSION_BUILD_DIR="${LUMATAP_WEBEXT_DIR}")
add_dependencies(lumatap_browser lumatap_browser_extension)

lumatap_test(browser_unit_test
  SOURCES ${LUMATAP_BROWSER_DIR}/tests/snapshot_test.cpp
          ${LUMATAP_BROWSER_DIR}/tests/test_objects.cpp
          ${LUMATAP_BROWSER_DIR}/tests/res_url_test.cpp
          ${LUMATAP_BROWSER_DIR}/tests/bridge_host_test.cpp
          ${LUMATAP_BROWSER_DIR}/tests/sandbox_probe_test.cpp
  LIBS lumatap_browser lumatap_testsupport
  LABELS unit)

lumatap_test(browser_script_test
  SOURCES ${LUMATAP_BROWSER_DIR}/tests/script_values_test.cpp
          ${LUMATAP_BROWSER_DIR}/tests/script_handles_test.cpp
  LIBS lumatap_browser_script
  LABELS unit)

lumatap_fuzzer(browser_snapshot_fuzz
  SOURCES ${LUMATAP_BROWSER_DIR}/snapshot_fuzz.cpp
  LIBS lumatap_browser_core
  CORPUS ${LUMATAP_BROWSER_DIR}/corpus/snapshot)
lumatap_fuzzer(browser_res_url_fuzz
  SOURCES ${LUMATAP_BROWSER_DIR}/res_url_fuzz.cpp
  LIBS lumatap_browser_core
  CORPUS ${LUMATAP_BROWSER_DIR}/corpus/res_url)

# The control in real dialogs, under a private X display. The program's
# file name is part of its res: addresses.
lumatap_test(browser_gui_test
  SOURCES ${LUMATAP_BROWSER_DIR}/tests/browser_gui_test.cpp ${LUMATAP_BROWSER_DIR}/tests/test_objects.cpp
  LIBS lumatap_browser lumatap_testsupport PkgConfig::WEBKIT
  LABELS gui)
set_target_properties(browser_gui_test PROPERTIES OUTPUT_NAME browsertest.exe)
lumatap_add_resources(browser_gui_test tests/pages/browsertest.rc
  DEPENDS tests/pages/frameset.htm tests/pages/top.htm tests/pages/bottom.htm tests/pages/lang_de.htm
          tests/pages/lang_ja.htm tests/pages/lang_en.htm tests/pages/layout.htm tests/pages/objects.htm
          tests/pages/style.css)
