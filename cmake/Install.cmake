# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` lays out beside the programs and the phone libraries,
# and the Debian package made from it.

set(QUORVIT_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(QUORVIT_APP_ID org.example.Quorvit)
set(QUORVIT_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quorvit)

if(TARGET quorvit)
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
install(FILES ${CMAKE_SOURCE_DIR}/examples/quorvit.ini DESTINATION ${QUORVIT_INSTALL_DOCDIR}/examples)
# The licence, machine-readable, where Debian looks for it.
install(FILES ${CMAKE_SOURCE_DIR}/docs/copyright DESTINATION ${QUORVIT_INSTALL_DOCDIR})
# Where bash-completion loads a command's completion from when it is first typed.
install(FILES ${CMAKE_SOURCE_DIR}/resources/bash-completion/quorvit-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# Registers the HTML manual with doc-base, which reads /usr/share/doc-base
# only: the paths in it are the package's.
install(FILES ${CMAKE_SOURCE_DIR}/docs/quorvit.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME quorvit)

# The manual pages and the package's changelog go compressed, as Debian wants
# them; gzip -n leaves out the name and time, so every build gives the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(QUORVIT_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/compressed)
# The release's date, as in the metainfo and the manual pages.
set(QUORVIT_RELEASE_DATE "Mon, 11 Apr 2005 00:00:00 +0000")
set(QUORVIT_CHANGELOG ${QUORVIT_COMPRESSED_DIR}/changelog)
file(CONFIGURE OUTPUT ${QUORVIT_CHANGELOG}.in @ONLY CONTENT
"quorvit (@PROJECT_VERSION@) unstable; urgency=medium

  * Quorvit @PROJECT_VERSION@.

 -- Quorvit project <quorvit@example.org>  @QUORVIT_RELEASE_DATE@
")
set(QUORVIT_COMPRESSED)
foreach(page quorvit.1 quorvit-cli.1)
    add_custom_command(
        OUTPUT ${QUORVIT_COMPRESSED_DIR}/${page}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/man/${page} ${QUORVIT_COMPRESSED_DIR}/${page}
        COMMAND ${GZIP_EXECUTABLE} -9nf ${QUORVIT_COMPRESSED_DIR}/${page}
        DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}
        VERBATIM)
    list(APPEND QUORVIT_COMPRESSED ${QUORVIT_COMPRESSED_DIR}/${page}.gz)
endforeach()
add_custom_command(
    OUTPUT ${QUORVIT_CHANGELOG}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${QUORVIT_CHANGELOG}.in ${QUORVIT_CHANGELOG}
    COMMAND ${GZIP_EXECUTABLE} -9nf ${QUORVIT_CHANGELOG}
    DEPENDS ${QUORVIT_CHANGELOG}.in
    VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${QUORVIT_COMPRESSED} ${QUORVIT_CHANGELOG}.gz)
install(FILES ${QUORVIT_COMPRESSED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QUORVIT_CHANGELOG}.gz DESTINATION ${QUORVIT_INSTALL_DOCDIR})

# The HTML manual, made from the README's user sections and their Russian
# translation; it lies where the programs look for it, in the build tree too.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUORVIT_MANUAL_DIR ${CMAKE_BINARY_DIR}/share/doc/quorvit/html)
set(QUORVIT_MANUAL_SOURCES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/manual.ru.md)
file(GLOB QUORVIT_MANUAL_IMAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
add_custom_command(
    OUTPUT ${QUORVIT_MANUAL_DIR}/manual-en.html ${QUORVIT_MANUAL_DIR}/manual-ru.html
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/manual.py ${QUORVIT_MANUAL_SOURCES} ${QUORVIT_MANUAL_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/manual.py ${QUORVIT_MANUAL_SOURCES} ${QUORVIT_MANUAL_IMAGES}
    COMMENT "Making the HTML manual"
    VERBATIM)
add_custom_target(manual ALL DEPENDS ${QUORVIT_MANUAL_DIR}/manual-en.html ${QUORVIT_MANUAL_DIR}/manual-ru.html)
install(DIRECTORY ${QUORVIT_MANUAL_DIR} DESTINATION ${QUORVIT_INSTALL_DOCDIR})

# A plain strip keeps the compiler's .comment section; as in Debian's own
# packages, the stripped programs and libraries go without it. The programs
# and libraries are installed by now (their rules come before this file's).
set(QUORVIT_STRIPPED
    ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:quorvit-cli>
    ${QUORVIT_INSTALL_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:quorvit-preview>
    ${QUORVIT_INSTALL_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:p2kapi>
    ${QUORVIT_INSTALL_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:p2kapi_usb>
    ${QUORVIT_INSTALL_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:quorvit_formats>)
if(TARGET quorvit)
    list(APPEND QUORVIT_STRIPPED ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:quorvit>)
endif()
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    foreach(file ${QUORVIT_STRIPPED})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()")

# The Debian package: `cpack --preset package` in the package build.
set(CPACK_PACKAGE_NAME quorvit)
set(CPACK_PACKAGE_VENDOR "Quorvit project")
set(CPACK_PACKAGE_CONTACT "Quorvit project <quorvit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "put texts onto Motorola C350, C550 and C650 phones")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvit turns up to ten texts into pages of the offline WAP browser cache of\n"
    "Motorola C350, C550 and C650 phones, copies them into the phone through a\n"
    "phone access library (a USB driver, or a virtual phone in a folder), and cuts\n"
    "long texts and books into numbered HTML parts. It comes with a window\n"
    "(quorvit) and a command line program (quorvit-cli).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvit.example.org/)
# The libraries the programs and the phone libraries link come from
# dpkg-shlibdeps; the phone libraries are opened at run time and ship in the
# package. The preview draws with whatever fonts there are; the manual opens
# through xdg-open (without it a box names the manual's path).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-utils")
# CPack gives a package with a library anywhere below /usr/lib a postinst and
# a postrm that run ldconfig; ours are private and opened by path, so the
# package is made again without them.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DropMaintainerScripts.cmake)
# Two builds of one tree give the same bytes: every date in the package is
# clamped to the last commit's (or $SOURCE_DATE_EPOCH, when set), which the
# script above hands to dpkg-deb.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(CPACK_QUORVIT_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE CPACK_QUORVIT_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT CPACK_QUORVIT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    # Not a git tree: the release's date.
    set(CPACK_QUORVIT_SOURCE_DATE_EPOCH 1113177600)
endif()
include(CPack)
