# Run by CPack after it wrote the Debian package (CPACK_POST_BUILD_SCRIPTS): takes out the
# postinst and postrm scripts CPack adds to call ldconfig whenever a library sits under
# /usr/lib. Ours sit in /usr/lib/tavorin, which the dynamic linker does not search (the programs
# load them by path), so the call would only slow installs down, and Debian's lintian rightly
# warns of it. The package needs no other maintainer script: the MIME, desktop and icon
# databases follow through dpkg's triggers.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    execute_process(
        COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
