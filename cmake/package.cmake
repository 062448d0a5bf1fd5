# `cpack -G DEB` in the build folder makes mirscript_<version>_<arch>.deb from the install rules,
# its dependencies computed from the installed binaries by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME mirscript)
set(CPACK_PACKAGE_VENDOR "MirScript")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor and command-line tool for Legend of Mir 2 NPC scripts")
set(CPACK_PACKAGE_DESCRIPTION "MirScript edits, converts, tidies and previews the GBK NPC scripts of a
Legend of Mir 2 server; mirscript-cli does the same conversions in batches.")
set(CPACK_PACKAGE_CONTACT "MirScript maintainers <maintainers@mirscript.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
include(CPack)
