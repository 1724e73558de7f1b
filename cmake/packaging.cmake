# The Debian package: cpack -G DEB in the build folder writes zeitfalter_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeitfalter)
set(CPACK_PACKAGE_VENDOR "Zeitfalter")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven time tracker in the tray")
set(CPACK_PACKAGE_DESCRIPTION
    "Zeitfalter records working time against tasks and lives in the desktop's tray. A global hot key opens a "
    "floating panel in which tasks are started, paused and switched with the digits 1 to 9, the project list and "
    "past entries are searched, tasks are added and corrections are booked. Absences are cut out of the running "
    "task, and today or a range of days is exported as CSV. The user interface is German.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(ZEITFALTER_MAINTAINER "Zeitfalter maintainers <zeitfalter@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEITFALTER_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's German button texts are loaded at run time, so the shared-library scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)
