# The Debian package (cpack -G DEB in the build folder): the programs and
# components in /usr/lib/lumatap laid out as a build folder's bin/ (so the
# setup runs from there unchanged), the setup and removal scripts, commands in
# /usr/bin, the menu entry and icons, and the key service's autostart entry.
set(LUMATAP_LIB lib/lumatap)
# Packing takes what the build made; it does not build first (a package made
# in the middle of a test run must not rebuild the tests' programs).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(LUMATAP_PACKAGE_VERSION 1.0.0)
set(package_dir ${PROJECT_SOURCE_DIR}/tools/package)

# Modules find each other beside themselves, as in the build folder.
set_target_properties(probelet PROPERTIES INSTALL_RPATH "\$ORIGIN")
install(TARGETS brisklet menuseed probelet vantrel lumatap-keyd lumatap-notice lumatap-mirror press reg
  RUNTIME DESTINATION ${LUMATAP_LIB}/bin)
install(TARGETS buttons lumatap_recommendations lumatap_shelltree smbq32
  LIBRARY DESTINATION ${LUMATAP_LIB}/bin)
install(TARGETS lumatap_browser_extension LIBRARY DESTINATION ${LUMATAP_LIB}/bin/webext)

install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/setup-prefix ${PROJECT_SOURCE_DIR}/tools/setup-prefix-files.sh
                 ${PROJECT_SOURCE_DIR}/tools/uninstall
                 ${package_dir}/launch
  DESTINATION ${LUMATAP_LIB}/tools)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/setup-prefix.d DESTINATION ${LUMATAP_LIB}/tools
  USE_SOURCE_PERMISSIONS PATTERN README.md EXCLUDE)
file(WRITE ${PROJECT_BINARY_DIR}/package/VERSION "${LUMATAP_PACKAGE_VERSION}\n")
install(FILES ${PROJECT_BINARY_DIR}/package/VERSION DESTINATION ${LUMATAP_LIB})

# The commands: links to the launcher, which sets up the user's installation.
foreach(command brisklet probelet menuseed lumatap-keyd lumatap-uninstall)
  file(CREATE_LINK ../${LUMATAP_LIB}/tools/launch ${PROJECT_BINARY_DIR}/package/${command} SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/package/${command} DESTINATION bin)
endforeach()

install(FILES ${PROJECT_BINARY_DIR}/share/applications/lumatap-brisklet.desktop DESTINATION share/applications)
install(FILES ${package_dir}/lumatap-keyd.desktop DESTINATION /etc/xdg/autostart)
foreach(size IN LISTS LUMATAP_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps/lumatap-brisklet.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumatap)
set(CPACK_PACKAGE_VERSION ${LUMATAP_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Lumatap developers <lumatap@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keyboard one-touch button configuration")
set(CPACK_PACKAGE_DESCRIPTION "Brisklet shows what each one-touch button of the keyboard starts and changes it; a key service per desktop session starts the buttons' targets.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The libraries the programs link against, found by dpkg-shlibdeps; the
# package's own modules beside them are not looked for elsewhere.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/bin)
# What the setup and the shell need besides the libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bash, python3, coreutils, util-linux, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_dir}/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
