# The Debian package tovra: the programs, the library with its header, the
# desktop entry, file types, icons, manual pages and help files. scripts/package
# builds it; `cpack -G DEB` in any build folder does too.

set(pkg ${PROJECT_SOURCE_DIR}/packaging)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tovra)

# Manual pages and the changelog, compressed as Debian wants them (no name or
# time stamp in the gzip header, so the same sources give the same package).
find_program(TOVRA_GZIP gzip)
set(packed)
foreach(page lorvex tovra tovra-plot tovra-sim)
  list(APPEND packed ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${TOVRA_GZIP} -9nc ${pkg}/man/${page}.1 > ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
    DEPENDS ${pkg}/man/${page}.1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
list(APPEND packed ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${TOVRA_GZIP} -9nc ${pkg}/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${pkg}/changelog)
add_custom_target(tovra_package_files ALL DEPENDS ${packed})

install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${pkg}/copyright DESTINATION ${docdir})
install(FILES ${pkg}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tovra)
# The help files in the system's documentation index (doc-base).
foreach(lang en ru)
  install(FILES ${pkg}/debian/tovra-help-${lang}.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
    RENAME tovra.tovra-help-${lang})
endforeach()
install(FILES ${pkg}/lorvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/tovra-archives.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/program/shell/help/t5as3r.html ${PROJECT_SOURCE_DIR}/program/shell/help/t5as3e.html
  DESTINATION ${docdir}/help)
if(TOVRA_ICON_DIR)
  foreach(size ${TOVRA_ICON_SIZES})
    install(FILES ${TOVRA_ICON_DIR}/lorvex-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME lorvex.png)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tovra archive system developers <tovra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive system for Tovra-5 ultrasonic flow meters")
set(CPACK_PACKAGE_DESCRIPTION "Downloads the data archives of Tovra-5 flow meters for water and steam over a
serial line (directly, through commutators or from the portable archive
storage device), keeps them as archive files, shows them as a table, text and
graph, and exports them to workbooks and text.

The package holds the window program lorvex, the command-line tool tovra with
tovra-plot, the meter simulator tovra-sim and the library libtovracom.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the programs' own libraries; the library in the package
# gets its shlibs file and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The library cache comes from dpkg's ldconfig trigger: our own (empty)
# maintainer scripts keep CPack from writing ones that call ldconfig. The
# symbols file names the version each exported function came with, for the
# dependencies of programs built against the library.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg}/debian/triggers ${pkg}/debian/postinst ${pkg}/debian/postrm
  ${pkg}/debian/symbols)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped as Debian strips (CPack's own stripping keeps the .comment section).
find_program(TOVRA_STRIP NAMES strip REQUIRED)
set(CPACK_TOVRA_STRIP ${TOVRA_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${pkg}/strip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
