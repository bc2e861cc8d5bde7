# The window's texts in other languages. English is the source; each
# translations/voren-link_{lang}.ts is kept current by the `update_translations`
# target (lupdate over every source that holds window texts) and built into
# the program as ":/i18n/voren-link_{lang}.qm".
#
# voren_translations(<target>) adds them to <target>.
set(VOREN_TS_FILES ${PROJECT_SOURCE_DIR}/translations/voren-link_de.ts)

# Every source whose texts can reach the window. vorenctl's own sources are
# left out: its words stay English for now and its JSON never changes.
file(GLOB_RECURSE VOREN_TR_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
list(FILTER VOREN_TR_SOURCES EXCLUDE REGEX "/src/cli/")
list(SORT VOREN_TR_SOURCES)

# The same list as a file, for lupdate's "@file" and the check that every
# text has its translation.
string(REPLACE ";" "\n" _voren_tr_lines "${VOREN_TR_SOURCES}")
file(WRITE ${CMAKE_BINARY_DIR}/translations/sources.lst "${_voren_tr_lines}\n")

find_package(Qt6 COMPONENTS LinguistTools QUIET)
if(NOT Qt6LinguistTools_FOUND AND CMAKE_CROSSCOMPILING AND QT_HOST_PATH_CMAKE_DIR)
    # Qt built for another system brings no translation tools: the
    # machine's own lupdate and lrelease make the same files.
    find_package(Qt6LinguistTools CONFIG QUIET
                 PATHS ${QT_HOST_PATH_CMAKE_DIR} NO_DEFAULT_PATH)
endif()

function(voren_translations target)
    if(NOT Qt6LinguistTools_FOUND)
        message(FATAL_ERROR "Qt's translation tools are missing: install qt6-tools-dev")
    endif()
    # No line numbers in the files: a line moved in the code would otherwise
    # rewrite every translation file.
    qt_add_translations(${target}
        TS_FILES ${VOREN_TS_FILES}
        SOURCES ${VOREN_TR_SOURCES}
        INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/src
        LUPDATE_OPTIONS -locations none -no-obsolete
        LRELEASE_OPTIONS -silent)
endfunction()
