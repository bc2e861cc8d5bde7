# voren_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# Every test runs on the offscreen platform so it needs no display, and without the session bus
# of whoever runs it: the window would take the desktop's light or dark preference from there.
function(voren_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DBUS_SESSION_BUS_ADDRESS=;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-runtime/${name};XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/${name}/data")
    # Qt insists the runtime folder is private to its user.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-runtime/${name})
    file(CHMOD ${CMAKE_BINARY_DIR}/test-runtime/${name}
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
