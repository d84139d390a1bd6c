# The shell's objects: the shell link class (a built-in class of the runtime),
# the desktop folder and the special folders' item identifier lists.
target_sources(lumatap_com PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/shell_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_namespace.cpp)

lumatap_test(com_shell_link_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/shell_test.cpp LIBS lumatap_com lumatap_testsupport LABELS unit)
