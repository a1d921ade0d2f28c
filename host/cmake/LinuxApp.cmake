# The desktop program on GTK 3 + WebKitGTK 4.1.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40 gio-unix-2.0)

if(NOT EXISTS "${PLOVA_WEB_ROOT}/index.html")
  message(FATAL_ERROR "No web client to embed: ${PLOVA_WEB_ROOT}/index.html is missing. "
                      "Build it first with scripts/build-client, or set PLOVA_WEB_ROOT.")
endif()
plova_embed_web_root(plova_web "${PLOVA_WEB_ROOT}")

file(GLOB PLOVA_LINUX_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/linux/*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/linux/*/*.cpp")
if(NOT PLOVA_TEST_HOOKS)
  list(FILTER PLOVA_LINUX_SOURCES EXCLUDE REGEX "/linux/test_hooks/")
endif()

add_executable(plova ${PLOVA_LINUX_SOURCES})
target_link_libraries(plova PRIVATE plova_core plova_web PkgConfig::GTK PkgConfig::WEBKIT)
if(PLOVA_TEST_HOOKS)
  target_compile_definitions(plova PRIVATE PLOVA_TEST_HOOKS=1)
endif()
