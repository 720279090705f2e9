# Installation into a prefix (GNU layout: bin/, share/applications, share/metainfo, the hicolor
# icon theme) and the Debian package built from the same rules by CPack.

include(GNUInstallDirs)
# The documentation folder is named after the package, not the CMake project, as Debian expects;
# a CMAKE_INSTALL_DOCDIR given on the command line still wins.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/frostvel")
endif()

set(FROSTVEL_SHARE "${PROJECT_SOURCE_DIR}/share")
set(FROSTVEL_ICON_SIZES 16 32 48 64 128 256)

# Debian keeps games in games/ beside bin/ (/usr/games and /usr/local/games are on its PATH); a
# prefix of one's own (~/.local) has only its bin/ on the PATH. Chosen when installing, by the
# prefix installed into: the package is staged into <folder>/usr from a build configured for
# ~/.local.
install(CODE [[
  if(CMAKE_INSTALL_PREFIX MATCHES "/usr(/local)?/?$")
    set(FROSTVEL_GAMES_DIR games)
  else()
    set(FROSTVEL_GAMES_DIR bin)
  endif()
]])
install(TARGETS frostvel RUNTIME DESTINATION "\${FROSTVEL_GAMES_DIR}")
# The manual page and the changelog, compressed as Debian wants them (-n: no name or time inside,
# so the same sources give the same package).
set(FROSTVEL_MANUAL "${PROJECT_SOURCE_DIR}/share/frostvel.6")
add_custom_command(OUTPUT frostvel.6.gz changelog.gz
  COMMAND gzip -9n -c "${FROSTVEL_MANUAL}" > frostvel.6.gz
  COMMAND gzip -9n -c "${FROSTVEL_SHARE}/debian/changelog" > changelog.gz
  DEPENDS "${FROSTVEL_MANUAL}" "${FROSTVEL_SHARE}/debian/changelog" VERBATIM)
add_custom_target(frostvel_documents ALL DEPENDS frostvel.6.gz changelog.gz)
install(FILES "${PROJECT_BINARY_DIR}/frostvel.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${FROSTVEL_SHARE}/applications/frostvel.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${FROSTVEL_SHARE}/metainfo/org.frostvel.Frostvel.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${FROSTVEL_SHARE}/icons/hicolor/scalable/apps/frostvel.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size IN LISTS FROSTVEL_ICON_SIZES)
  install(FILES "${FROSTVEL_SHARE}/icons/hicolor/${size}x${size}/apps/frostvel.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${FROSTVEL_SHARE}/debian/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The Debian package: `cpack -G DEB` in the build folder (`make package`).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "frostvel")
set(CPACK_PACKAGE_VENDOR "The Frostvel developers")
set(CPACK_PACKAGE_CONTACT "The Frostvel developers <frostvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player snow game for one keyboard")
# Always the system prefix, whatever CMAKE_INSTALL_PREFIX a local `make install` was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
# CPack stages the package by an install of the build folder, which writes that install's manifest.
# Staging the default component by name makes it write install_manifest_<component>.txt, so the
# install_manifest.txt of the user's own `make install`, which `make uninstall` reads, survives
# `make package`.
if(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME)
  set(FROSTVEL_COMPONENT "${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME}")
else()
  set(FROSTVEL_COMPONENT "Unspecified")
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${FROSTVEL_COMPONENT};/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the scan of the linked libraries does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.24)")
# Faces with the widths the windows were laid out for, and Qt's Wayland platform: without it
# a Wayland desktop runs the game through X11 emulation, or not at all where it has none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
# The long description below the summary; CPack indents it and turns empty lines into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two playfields side by side, one for each player. Snow drops into each, falls,
slides, settles and freezes to ice; each player steers a small cursor and draws
red lines that guide the snow, or erases them.

Snow that falls out of the bottom of your playfield lifts your opponent's snow
towards the top of theirs. Whoever's top row is blocked first loses the match.")
# `package_source`: the source tree without git's data and build folders.
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)

# Checks of the installed tree and of the package, run with the other tests.
if(FROSTVEL_TESTS)
  add_test(NAME package.install
           COMMAND ${FROSTVEL_TEST_LAUNCHER} "${PROJECT_SOURCE_DIR}/tests/package/check-install.sh"
                   "${PROJECT_BINARY_DIR}" "${FROSTVEL_COMPONENT}")
  add_test(NAME package.deb
           COMMAND ${FROSTVEL_TEST_LAUNCHER} "${PROJECT_SOURCE_DIR}/tests/package/check-deb.sh"
                   "${PROJECT_BINARY_DIR}" "${FROSTVEL_COMPONENT}")
  # The manual page's options are those of --help.
  add_test(NAME package.manual
           COMMAND ${FROSTVEL_TEST_LAUNCHER} "${PROJECT_SOURCE_DIR}/tests/package/check-manual.sh"
                   "$<TARGET_FILE:frostvel>" "${FROSTVEL_MANUAL}")
  set_tests_properties(package.manual PROPERTIES LABELS package)
  # Both write install_manifest_<component>.txt in the build folder.
  set_tests_properties(package.install package.deb PROPERTIES
                       LABELS package RESOURCE_LOCK frostvel_install_manifest)
  # cpack first brings the build up to date (its preinstall step, one job): seconds after a full
  # build, minutes when sources changed since.
  set_tests_properties(package.install PROPERTIES TIMEOUT 120)
  set_tests_properties(package.deb PROPERTIES TIMEOUT 600)
endif()
