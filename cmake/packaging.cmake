# The Debian package: cpack -G DEB in the build folder writes zeitfalter_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeitfalter)
set(CPACK_PACKAGE_VENDOR "Zeitfalter")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven time tracker in the tray")
# One text with its own line breaks: a CMake list would join its parts with ";", and Debian wants lines
# of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Zeitfalter records working time against tasks and lives in the desktop's\n"
    "tray. A global hot key opens a floating panel in which tasks are started,\n"
    "paused and switched with the digits 1 to 9, the project list and past\n"
    "entries are searched, tasks are added and corrections are booked.\n"
    "Absences are cut out of the running task, and today or a range of days is\n"
    "exported as CSV. The user interface is German.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripped as Debian strips: without the compilers' notes either.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:zeitfalter>\")
endif()")
# Folders as Debian has them, whatever the umask of the one who builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ZEITFALTER_MAINTAINER "Zeitfalter maintainers <zeitfalter@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEITFALTER_MAINTAINER})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
zeitfalter_install_compressed(${PROJECT_BINARY_DIR}/changelog ${CMAKE_INSTALL_DATADIR}/doc/zeitfalter)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the shared-library scan cannot see them: Qt's German button texts, and on GTK
# desktops the platform theme that brings the desktop's own file chooser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-gtk-platformtheme")

include(CPack)
