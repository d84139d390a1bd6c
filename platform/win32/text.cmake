# Code pages, text conversion and the locale.
target_sources(lumatap_win32 PRIVATE codepage.cpp locale.cpp text.cpp)

lumatap_test(lumatap_text_test SOURCES tests/text_test.cpp tests/utf_test.cpp LIBS lumatap_win32 LABELS unit)
lumatap_test(lumatap_locale_test SOURCES tests/locale_test.cpp LIBS lumatap_win32 LABELS unit)
