# SPDX-License-Identifier: GPL-2.0-or-later
# Run by cpack after it made the Debian package (CPACK_POST_BUILD_SCRIPTS):
# takes the package apart, leaves out the postinst and postrm CPack wrote only
# to run ldconfig, and builds it again, gzip-compressed as CPack makes it,
# with every file's date set to CPACK_QUORVIT_SOURCE_DATE_EPOCH, so that two
# builds give the same bytes.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${deb}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    set(epoch ${CPACK_QUORVIT_SOURCE_DATE_EPOCH})
    # Every date, not only the newer ones: a file copied from the source tree
    # keeps its checkout's date otherwise, which differs between checkouts.
    execute_process(COMMAND find ${tree} -exec touch -h -d @${epoch} {} + COMMAND_ERROR_IS_FATAL ANY)
    # dpkg-deb dates the archive's members and clamps the tar's by it.
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build ${tree} ${deb}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
