# Install rules and the Linux packages: a Debian package and a tarball, both made by CPack
# from what `cmake --install` puts in place.
#
#   cmake --install build --strip --prefix /usr/local    the programs, stripped
#   cd build && cpack                                   quorvex_<version>_amd64.deb and
#                                                       quorvex-<version>-linux-x86_64.tar.gz
#
# Every rule asks whether its program is built here, so a tree that builds only the intro
# installs and packages the intro with its desktop entry, icons and manual page.
#
# Reproducible: with SOURCE_DATE_EPOCH set, cpack gives the same bytes from the same
# commit. The compilers map the source and build trees' paths away (the top CMakeLists), the
# manual pages and the changelog are gzipped without name or time (-n), CPack's archive
# writer gives every entry of both packages the time SOURCE_DATE_EPOCH says (and the gzip
# header none), and the tarball's entries are put in order of their names
# (packaging_tarball.cmake).
include(GNUInstallDirs)

set(QV_PACKAGE_MAINTAINER "Quorvex maintainers <maintainers@users.noreply.c-seed-aa59b373.example>"
  CACHE STRING "the Debian package's Maintainer field: name <address>")
set(QV_PACKAGE_HOMEPAGE "" CACHE STRING "the Debian package's Homepage field (left out when empty)")

set(QV_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(QV_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
find_program(QV_GZIP gzip REQUIRED)

set(qv_installed_programs "")
foreach(program quorvex xmrender capture)
  if(TARGET ${program})
    list(APPEND qv_installed_programs ${program})
  endif()
endforeach()

# Folders made by the install are rwxr-xr-x whatever the umask of the one who installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${qv_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages (the version filled in) and the changelog, gzipped as Debian wants them:
# -9 and -n, no name or time in the header, so the same text always gives the same bytes.
set(qv_gzipped "")
function(qv_gzipped_copy source name)
  configure_file(${source} ${QV_PACKAGING_OUT}/${name} @ONLY)
  add_custom_command(OUTPUT ${QV_PACKAGING_OUT}/${name}.gz
    COMMAND ${QV_GZIP} -9nkf ${QV_PACKAGING_OUT}/${name}
    DEPENDS ${QV_PACKAGING_OUT}/${name} ${source}
    VERBATIM)
  set(qv_gzipped ${qv_gzipped} ${QV_PACKAGING_OUT}/${name}.gz PARENT_SCOPE)
endfunction()
foreach(program ${qv_installed_programs})
  qv_gzipped_copy(${QV_PACKAGING_SOURCE}/${program}.1 ${program}.1)
  install(FILES ${QV_PACKAGING_OUT}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
qv_gzipped_copy(${QV_PACKAGING_SOURCE}/changelog changelog)
add_custom_target(packaging_files ALL DEPENDS ${qv_gzipped})

if(TARGET quorvex)
  install(FILES ${QV_PACKAGING_SOURCE}/quorvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 48 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icon_${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quorvex.png)
  endforeach()
endif()
install(FILES ${QV_PACKAGING_SOURCE}/copyright ${QV_PACKAGING_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- CPack ------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvex authors")
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual intro with its own tracker module player")
set(CPACK_PACKAGE_DESCRIPTION [=[
Quorvex is an intro in the demoscene's sense: one window, a tracker tune played
by its own Extended Module (XM) player and mixer, and a timed show drawn with
OpenGL in step with the music.]=])
if(TARGET xmrender AND TARGET capture)
  string(APPEND CPACK_PACKAGE_DESCRIPTION [=[


Two tools come with it: xmrender renders any XM module to a WAV file through
the same player, and capture renders the intro offscreen, with its music, into
a video file with the ffmpeg program.]=])
endif()
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" qv_system)
set(CPACK_PACKAGE_FILE_NAME quorvex-${PROJECT_VERSION}-${qv_system})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# The tarball's entries in the order of their names, whatever the file system (the Debian
# generator sorts its own).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/packaging_tarball.cmake)

# The Debian package: quorvex_<version>_<arch>.deb, installed under /usr.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# An intro is a show to watch and hear rather than a game to play, and Debian's games section
# wants its programs in /usr/games: the catch-all section.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
if(QV_PACKAGE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QV_PACKAGE_HOMEPAGE}")
endif()
# The libraries the programs link (SDL2, GL, GLU, EGL, the C++ runtime) as dpkg-shlibdeps
# finds them in the binaries, with the versions this Debian's packages declare.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# capture encodes with the ffmpeg program, which nothing links: a recommendation, installed
# by default, since the intro and xmrender run without it and capture says what to install
# when it is missing.
if(TARGET capture)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
endif()

include(CPack)
