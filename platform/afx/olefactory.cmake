# Class factories of automation classes: running registration and registry entries.
target_sources(lumatap_afx PRIVATE ${CMAKE_CURRENT_LIST_DIR}/olefactory.cpp)
target_link_libraries(lumatap_afx PUBLIC lumatap_localserver)

lumatap_test(afx_olefactory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/olefactory_test.cpp
  LIBS lumatap_afx lumatap_testsupport)
