# Host tests: the fit, the Ctrl filter and the site's handler (windows and
# the keyboard of a private display), then the whole program.
lumatap_test(host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_fit_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctrl_filter_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/site_test.cpp
  LIBS brisklet_host lumatap_testsupport
  LABELS gui)
target_include_directories(host_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The whole program with a temporary installation.
lumatap_test(host_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/brisklet_program_test.cpp
  LIBS lumatap_windows lumatap_testsupport
  LABELS gui)
target_include_directories(host_program_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(host_program_test brisklet reg)

# Brisklet as an automation server, driven by the automate client.
lumatap_test(host_automation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_journeys_test.cpp
  LIBS lumatap_registry lumatap_windows lumatap_testsupport
  LABELS gui)
target_include_directories(host_automation_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(host_automation_test
  brisklet reg automate vantrel buttons lumatap-keyd press lumatap_recommendations)

# The program when its surroundings fail: a damaged hive.
lumatap_test(host_robustness_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/robustness_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/e2e/journey.cpp
  LIBS lumatap_testsupport lumatap_webdriver
  LABELS gui)
target_include_directories(host_robustness_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/platform)
add_dependencies(host_robustness_test
  brisklet reg automate vantrel lumatap-keyd press buttons lumatap_recommendations lumatap_shelltree)
