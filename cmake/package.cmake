# The Debian package: cpack -G DEB in the build tree makes wobbleto_<version>_<arch>.deb,
# installing under /usr, with its dependencies computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wobbleto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR VonziRovazarToys)
set(CPACK_PACKAGE_CONTACT "Wobbleto developers <wobbleto@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop toy: a 3D character that lives on your desktop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small 3D character walks across your desktop above all windows.
Poke it with the right mouse button, grab, drag and throw it with the left one:
it tumbles as a ragdoll, settles, fades out and comes back walking.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
