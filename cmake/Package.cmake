# The Debian package: `cpack -G DEB` in a build tree gives korvandel_<version>_<arch>.deb
# with what `cmake --install` puts under /usr, its library dependencies computed by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvandel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KORVANDEL project")
set(CPACK_PACKAGE_CONTACT "KORVANDEL project <korvandel@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reads, edits and writes the code data of radio pagers over a serial port")
# The extended description: lines of at most 79 characters, as Debian's tools show it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A terminal tool with which a service technician reads, edits and writes the
code data of radio pagers (addresses and capcodes, function settings, preset
messages, receive frequencies, password) over one serial port. POCSAG, FLEX
and ERMES pagers are described by ROM map files; sample maps, romtool for map
authors and pagersim, a simulated pager, come with it.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
