# Installation and the Debian package. The program and libBeacon.so sit together in
# lib/qxassistant/ (the program loads the library from its own folder first); bin/ has links.
include(GNUInstallDirs)
set(QX_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/qxassistant)

foreach(target qxassistant qxroom qxhistory)
    install(TARGETS ${target} RUNTIME DESTINATION ${QX_INSTALL_APPDIR})
    install(CODE "
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(CREATE_LINK \"../${QX_INSTALL_APPDIR}/${target}\"
             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\" SYMBOLIC)")
endforeach()
install(TARGETS Beacon LIBRARY DESTINATION ${QX_INSTALL_APPDIR})
install(FILES packaging/qxassistant.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/qxassistant.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxassistant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qxassistant developers <dev@qxassistant.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Live-room companion overlay for QX hosts")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-image-formats-plugins")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
