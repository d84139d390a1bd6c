# The common open/save dialog (GTK file chooser) and CFileDialog.
pkg_check_modules(LUMATAP_FILEDIALOG_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
target_sources(lumatap_afx PRIVATE ${CMAKE_CURRENT_LIST_DIR}/filedialog.cpp)
target_link_libraries(lumatap_afx PRIVATE PkgConfig::LUMATAP_FILEDIALOG_GTK)
