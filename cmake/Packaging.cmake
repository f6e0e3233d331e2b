# The Debian package (scripts/package runs cpack): the same install rules as `cmake --install`,
# under /usr, with a link to the system's DejaVu Sans in place of the font copy, and the
# copyright file and changelog where Debian keeps them.

# Install components: "fontcopy" is the font copy of a plain install; "debian" holds what only the
# package carries and is left out of `cmake --install`.
set(TAMLO_DEB_FONT_LINK "${CMAKE_BINARY_DIR}/debian/${TAMLO_FONT_NAME}")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/debian")
# Relative, as Debian wants links inside /usr: share/tamloedit/ -> share/fonts/...
file(CREATE_LINK "../fonts/truetype/dejavu/DejaVuSans.ttf" "${TAMLO_DEB_FONT_LINK}" SYMBOLIC)
install(FILES "${TAMLO_DEB_FONT_LINK}" DESTINATION ${CMAKE_INSTALL_DATADIR}/tamloedit
  COMPONENT debian EXCLUDE_FROM_ALL)

set(TAMLO_MAINTAINER "TamloEdit developers <maintainers@tamloedit.example>"
  CACHE STRING "Maintainer line of the Debian package")
set(TAMLO_DEB_RELEASE 1)
configure_file(data/debian/changelog.in "${CMAKE_BINARY_DIR}/debian/changelog.Debian" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz"
  COMMAND gzip -9nkf "${CMAKE_BINARY_DIR}/debian/changelog.Debian"
  DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog.Debian"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz")
install(FILES data/debian/copyright "${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tamloedit COMPONENT debian EXCLUDE_FROM_ALL)

execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE TAMLO_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamloedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TamloEdit developers")
set(CPACK_PACKAGE_CONTACT "${TAMLO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "level editor for the NES game Tamlo")
set(CPACK_PACKAGE_DESCRIPTION "TamloEdit opens your own copy of the cartridge image (.nes file) of the
NES game Tamlo and shows its 50 levels one at a time. Change the map square
by square, move the crystals, cherries and apples, stretch the ranges of the
enemies, undo and redo, and save the result under a new name. The window
speaks Polish.

Four command-line tools come with it: tamlo-export draws levels as PNG
pictures; tamlo-patch makes and applies IPS and BPS patches, so edited
levels can be shared without the cartridge; tamlo-level exports a level as
a map for the Tiled map editor and imports the edited map back; tamlo-diff
compares two cartridges level by level. The game itself is not included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_PACKAGE_NAME tamloedit)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAMLO_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(TAMLO_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TAMLO_DEB_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAMLO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAMLO_HOMEPAGE}")
# Not "games": Debian keeps that section for games installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
