# The resource compiler's constants agree with the layer's headers; the .rc
# files cannot include the C++ headers, so the test compares the two.
set(rc_agreement ${CMAKE_CURRENT_BINARY_DIR}/rc_agreement.cpp)
add_custom_command(OUTPUT ${rc_agreement}
  COMMAND ${CMAKE_COMMAND} -DRC_HEADER=${CMAKE_CURRENT_LIST_DIR}/rc/lumatap_rc.h -DOUT=${rc_agreement}
    -P ${CMAKE_CURRENT_LIST_DIR}/rc/rc_agreement.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/rc/lumatap_rc.h ${CMAKE_CURRENT_LIST_DIR}/rc/rc_agreement.cmake
  VERBATIM)
lumatap_test(rc_agreement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/rc_agreement_test.cpp ${rc_agreement}
  LIBS lumatap_win32
  LABELS unit)
target_include_directories(rc_agreement_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/rc)
