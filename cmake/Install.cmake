# What `cmake --install` lays out beside the programs and the phone libraries.

set(QUORVIT_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(QUORVIT_APP_ID org.example.Quorvit)
set(QUORVIT_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quorvit)

if(TARGET quorvit)
    set_target_properties(quorvit PROPERTIES INSTALL_RPATH "$ORIGIN/../${QUORVIT_INSTALL_PRIVATE_LIBDIR}")
    install(TARGETS quorvit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${QUORVIT_DESKTOP_DIR}/${QUORVIT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUORVIT_DESKTOP_DIR}/${QUORVIT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QUORVIT_DESKTOP_DIR}/quorvit.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${QUORVIT_DESKTOP_DIR}/icons/quorvit-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quorvit.png)
endforeach()
# lib/udev, not the multiarch library folder: udev reads /usr/lib/udev/rules.d
# (the package's place); below another prefix it is a copy for /etc/udev.
install(FILES ${CMAKE_SOURCE_DIR}/phone-usb/70-quorvit-motorola.rules DESTINATION lib/udev/rules.d)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/quorvit.1 ${CMAKE_SOURCE_DIR}/docs/man/quorvit-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/examples/quorvit.ini DESTINATION ${QUORVIT_INSTALL_DOCDIR}/examples)
