# The packages, made by CPack from the install rules: natively the Debian package
# bandreject_<version>_<arch>.deb, on Windows the archive bandreject-<version>-win32.zip.
# Their version is the project's (as --version prints it and the pkg-config file says).
#   cpack --config <build>/CPackConfig.cmake

set(CPACK_PACKAGE_NAME bandreject)
set(CPACK_PACKAGE_VENDOR "The bandreject project")
set(CPACK_PACKAGE_CONTACT "The bandreject project <maintainers@bandreject.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "band-reject (notch) audio filter: plug-in library, command, LV2 and LADSPA")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME bandreject-${PROJECT_VERSION}-win32)
  configure_file(${packaging}/windows/README.txt README.txt @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${packaging}/windows/THIRD-PARTY.txt
          DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  # The Debian changelog names the version being packaged: a new version needs its entry.
  file(STRINGS ${packaging}/debian/changelog changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^bandreject \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog has no entry for version ${PROJECT_VERSION}")
  endif()

  # For hosts that build against the library.
  file(RELATIVE_PATH PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" PC_TO_PREFIX "${PC_TO_PREFIX}")
  configure_file(${packaging}/bandreject.pc.in bandreject.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bandreject.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  # What Debian keeps under usr/share/doc/<package>: the terms and the compressed changelog.
  add_custom_command(
    OUTPUT changelog.gz
    COMMAND gzip -9nc ${packaging}/debian/changelog > changelog.gz
    DEPENDS ${packaging}/debian/changelog)
  add_custom_target(bandreject_changelog ALL DEPENDS changelog.gz)
  install(FILES ${packaging}/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # A host in C, for host developers to start from (the package's test builds and runs it).
  install(FILES ${packaging}/examples/host.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  # What lintian is told is meant so, and why.
  install(FILES ${packaging}/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME bandreject)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Removes a band of frequencies from audio with a second-order Butterworth\n"
      "band-reject (notch) filter followed by an output gain. The package holds the\n"
      "plug-in library with its C header and pkg-config file, the bandreject command\n"
      "(filters audio files, draws the filter's response, reads and writes presets)\n"
      "and the filter as LV2 and LADSPA plug-ins for audio hosts, with presets.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  # Dependencies as dpkg-shlibdeps finds them from the binaries; the package's own libraries
  # are found in the package.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
  # No shlibs file: the libraries are loaded by file name, unversioned (their soname is their
  # file name), so there is no soname version for other packages to depend on.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
  # The libraries sit in a folder the loader's cache covers: the trigger has it rebuilt. With
  # libraries under /usr/lib, CPack also writes a postinst and a postrm that call ldconfig
  # themselves, which the trigger makes needless; they are taken out of the package once it is
  # made.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/debian/triggers)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebWithoutLdconfigScripts.cmake)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
