# Installation and the Debian package.
#
# The program looks for its data beside itself first (a build tree) and then
# in ../share/voren-link (an installed copy), so an install puts it there:
#
#   bin/voren-link
#   share/voren-link/assets/*.png         logo at eight scales, window icons
#   share/voren-link/presets/*.json       built-in presets
#   share/applications/voren-link.desktop
#   share/icons/hicolor/<size>/apps/voren-link.{png,svg}
#   share/metainfo/io.voren.Link.metainfo.xml
#   lib/udev/rules.d/70-voren-link.rules  (Linux: the board's tty for the seat's user)
#
# Two components: "app" is the tool itself, "sim" the simulated board for
# trying the tool without one. `cmake --install <build> --component app`
# installs the tool alone; the .deb carries both.

include(GNUInstallDirs)

set(VOREN_APP_ID "io.voren.Link")
set(VOREN_DATA_DIR "${CMAKE_INSTALL_DATADIR}/voren-link")
set(_voren_pkg "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS voren-link RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT app)

# Only the images the window loads; assets/src holds their drawings.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/"
        DESTINATION "${VOREN_DATA_DIR}/assets"
        COMPONENT app
        FILES_MATCHING PATTERN "*.png"
        PATTERN "src" EXCLUDE)

install(DIRECTORY "${PROJECT_SOURCE_DIR}/presets/"
        DESTINATION "${VOREN_DATA_DIR}/presets"
        COMPONENT app
        FILES_MATCHING PATTERN "*.json")

install(FILES "${_voren_pkg}/voren-link.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        COMPONENT app)

install(FILES "${_voren_pkg}/${VOREN_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        COMPONENT app)

# The desktop's icon theme gets the same images the window uses, named after
# the program, plus the drawing for any other size.
foreach(_size 16 32 48 256)
    install(FILES "${PROJECT_SOURCE_DIR}/assets/voren-${_size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps"
            RENAME voren-link.png
            COMPONENT app)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/assets/src/icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME voren-link.svg
        COMPONENT app)

# The board's tty belongs to the person at the computer (Linux): udev reads
# its rules from <prefix>/lib/udev/rules.d, not from the library folder.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    install(FILES "${_voren_pkg}/70-voren-link.rules"
            DESTINATION "lib/udev/rules.d"
            COMPONENT app)
endif()

install(TARGETS voren-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT sim)

# --- vorenctl, the manual pages and the shell completion ------------------
#
#   bin/vorenctl
#   share/man/man1/{voren-link,vorenctl,voren-sim}.1.gz
#   share/bash-completion/completions/vorenctl
#
# vorenctl's and voren-sim's pages are made from their --help by help2man, so
# they cannot drift from the programs; the window takes no arguments and its
# page is written by hand.

install(TARGETS vorenctl RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT app)
install(FILES "${_voren_pkg}/completion/vorenctl"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
        COMPONENT app)

find_program(VOREN_HELP2MAN help2man)
find_program(VOREN_GZIP gzip)
set(_voren_man "${PROJECT_BINARY_DIR}/man")
if(VOREN_HELP2MAN AND VOREN_GZIP)
    configure_file("${_voren_pkg}/man/voren-link.1" "${_voren_man}/voren-link.1" @ONLY)
    set(_voren_pages "${_voren_man}/voren-link.1.gz")
    add_custom_command(OUTPUT "${_voren_man}/voren-link.1.gz"
        COMMAND "${VOREN_GZIP}" -9nkf "${_voren_man}/voren-link.1"
        DEPENDS "${_voren_man}/voren-link.1"
        VERBATIM)
    foreach(_prog vorenctl voren-sim)
        if(_prog STREQUAL "vorenctl")
            set(_what "the VOREN One board from the command line")
        else()
            set(_what "a simulated VOREN One board for trying VOREN Link")
        endif()
        add_custom_command(OUTPUT "${_voren_man}/${_prog}.1.gz"
            # A sanitizer build's leak report at exit would end help2man's run.
            COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
                    "${VOREN_HELP2MAN}" --no-info --no-discard-stderr
                    "--version-string=${PROJECT_VERSION}" "--name=${_what}"
                    "--include=${_voren_pkg}/man/${_prog}.h2m"
                    --output "${_voren_man}/${_prog}.1" "$<TARGET_FILE:${_prog}>"
            COMMAND "${VOREN_GZIP}" -9nkf "${_voren_man}/${_prog}.1"
            DEPENDS ${_prog} "${_voren_pkg}/man/${_prog}.h2m"
            VERBATIM)
        list(APPEND _voren_pages "${_voren_man}/${_prog}.1.gz")
    endforeach()
    add_custom_target(man ALL DEPENDS ${_voren_pages})
    install(FILES "${_voren_man}/voren-link.1.gz" "${_voren_man}/vorenctl.1.gz"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT app)
    install(FILES "${_voren_man}/voren-sim.1.gz"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT sim)
else()
    message(WARNING "help2man or gzip not found: no manual pages (scripts/deps installs help2man)")
endif()

# --- CPack: one .deb with both components ---------------------------------

set(CPACK_PACKAGE_NAME "voren-link")
set(CPACK_PACKAGE_VENDOR "VOREN")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "VOREN Link maintainers <link@voren.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration and diagnostics tool for the VOREN One board")
# Debian's control file wants the long description in short lines.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "VOREN Link configures the VOREN One, a USB board that joins parts taken"
    "out of a car (instrument cluster, rotary controller, gear selector,"
    "steering-wheel buttons) and the pedals, gauges and LED strip on its own"
    "connector to a PC running a racing game. It shows what the board reports,"
    "builds the rig part by part with presets, changes the board's settings,"
    "drives the cluster by hand, opens the board's service shell and updates"
    "its firmware."
    ""
    "The package also holds vorenctl, the board from the command line for"
    "scripts and workshops, and voren-sim, a simulated board for trying the"
    "tool without one.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "voren-link")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
# Tests and benchmarks install nothing; list the components anyway so a
# stray install() elsewhere cannot slip into the package.
set(CPACK_COMPONENTS_ALL app sim)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_RELEASE "1")
# dpkg-shlibdeps works out the libraries (Qt, libstdc++); what the program
# loads at run time rather than links is named here: a font the style can
# find, and the CA list for the firmware catalogue's HTTPS. Debian ships the
# X11 (xcb) and offscreen window-system plugins inside libqt6gui6 itself;
# qt6-qpa-plugins holds only VNC and touch-protocol plugins, which the tool
# does not use (scripts/clean-install runs it on a bare system without them).
find_program(VOREN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VOREN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), \
libqt6network6 (>= 6.4), libqt6serialport6 (>= 6.4), libqt6dbus6 (>= 6.4), libudev1, libstdc++6 (>= 12), libc6 (>= 2.34), \
fonts-dejavu-core")
endif()
# Qt's own texts in the user's language (standard buttons, file dialogs);
# without them those stay English and the rest is translated all the same.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, qt6-translations-l10n")

include(CPack)
