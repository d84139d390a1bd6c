# Host tests: the fit, the Ctrl filter and the site's handler (windows and
# the keyboard of a private display), then the whole program.
lumatap_test(brisklet_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_fit_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctrl_filter_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/site_test.cpp
  LIBS brisklet_host lumatap_testsupport
  LABELS gui)
target_include_directories(brisklet_host_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The whole program with a temporary installation.
lumatap_test(brisklet_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/brisklet_program_test.cpp
  LIBS lumatap_win32 lumatap_testsupport
  LABELS gui)
target_include_directories(brisklet_program_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(brisklet_program_test brisklet)
if(TARGET reg)
  add_dependencies(brisklet_program_test reg)
endif()
