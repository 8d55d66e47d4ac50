# The Debian package, made by `cpack -G DEB` in a build configured with CMAKE_INSTALL_PREFIX=/usr
# (scripts/package.sh does both): what `cmake --install` puts in the prefix, with the
# dependencies dpkg-shlibdeps finds in the programs and libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavorin developers")
set(CPACK_PACKAGE_CONTACT "Tavorin maintainers <maintainers@users.noreply.c-seed-b4c99dcd.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plan and run video-wall and multi-output canvas layouts")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavorin plans and runs video walls and multi-output layouts: canvases, sources
(NDI, cameras, SDI capture cards, frames shared by other applications, test
patterns), mappings that place sources on canvases, outputs and wall splits.
Every routed canvas is composited 29.97 times a second and sent live over NDI,
Shared Frames or SDI.

The package holds the desktop application tavorin and the command-line tool
tavorin-cli, which checks, reports and plays projects on machines without a
screen and runs as a systemd user service (tavorin-play@.service). The NDI
runtime is not included; SDI cards need a driver, and a simulated one is.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TAVORIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found by dpkg-shlibdeps: display nodes announce themselves with it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libavahi-client3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/TavorinDebianScripts.cmake)

include(CPack)
