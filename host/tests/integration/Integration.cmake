# Integration tests: the real plova binary (test build, with the test page and the control
# socket) under a virtual X display and a private session bus, one ctest entry per file.
find_program(XVFB_RUN xvfb-run REQUIRED)
find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB PLOVA_INTEGRATION_TESTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/integration/test_*.py")
foreach(test_file ${PLOVA_INTEGRATION_TESTS})
  get_filename_component(test_name "${test_file}" NAME_WE)
  add_test(NAME host.${test_name}
           COMMAND env NO_AT_BRIDGE=1 "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24"
                   "${DBUS_RUN_SESSION}" -- "${Python3_EXECUTABLE}" -m unittest -v "${test_name}"
           WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/integration")
  set_tests_properties(host.${test_name} PROPERTIES
    ENVIRONMENT "PLOVA_BINARY=$<TARGET_FILE:plova>;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}/harness;PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 300)
endforeach()
