# The shell: opening files and addresses, associations, the bell, and shell
# links' entries in the desktop's menu.
pkg_check_modules(LUMATAP_SHELL_GDK REQUIRED IMPORTED_TARGET gdk-3.0 glib-2.0)
target_sources(lumatap_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/beep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_entry_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helper_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_execute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_execute_assoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_execute_spawn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_execute_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_exec.cpp)
target_link_libraries(lumatap_win32 PRIVATE PkgConfig::LUMATAP_SHELL_GDK)

# A program that writes where and how it was started, for the start tests.
add_executable(lumatap_shell_execute_recorder ${CMAKE_CURRENT_LIST_DIR}/shell_execute_recorder.cpp)

lumatap_test(lumatap_shell_execute_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/shell_execute_text_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/desktop_entry_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/shell_execute_test.cpp
  LIBS lumatap_win32
  LABELS unit)
add_dependencies(lumatap_shell_execute_test lumatap_shell_execute_recorder)

# The tests build their installation with setup-prefix, which needs the reg tool.
add_dependencies(lumatap_shell_execute_test reg)

lumatap_fuzzer(lumatap_shell_execute_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_execute_fuzz.cpp
  LIBS lumatap_win32
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/shell_execute)
