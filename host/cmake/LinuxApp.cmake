# The desktop program on GTK 3 + WebKitGTK 4.1.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40 gio-unix-2.0)

if(NOT EXISTS "${PLOVA_WEB_ROOT}/index.html")
  message(FATAL_ERROR "No web client to embed: ${PLOVA_WEB_ROOT}/index.html is missing. "
                      "Build it first with scripts/build-client, or set PLOVA_WEB_ROOT.")
endif()
plova_embed_web_root(plova_web "${PLOVA_WEB_ROOT}")

# The shell itself: every .cpp directly in linux/.
file(GLOB PLOVA_LINUX_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/linux/*.cpp")
add_executable(plova ${PLOVA_LINUX_SOURCES})
target_link_libraries(plova PRIVATE plova_core plova_web PkgConfig::GTK PkgConfig::WEBKIT)

# Feature folders under linux/ join the program when listed here (one word each). A folder may
# carry a module.cmake that finds its own libraries and links them to the target `plova`,
# e.g. pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1) and
# target_link_libraries(plova PRIVATE PkgConfig::SECRET).
set(PLOVA_LINUX_MODULES services windows)
foreach(module ${PLOVA_LINUX_MODULES})
  file(GLOB _module_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/linux/${module}/*.cpp")
  target_sources(plova PRIVATE ${_module_sources})
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/linux/${module}/module.cmake")
    include("${CMAKE_CURRENT_SOURCE_DIR}/linux/${module}/module.cmake")
  endif()
endforeach()

# Test builds only: the control socket of linux/test_hooks/ (and any ops other modules add there).
if(PLOVA_TEST_HOOKS)
  file(GLOB _hook_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/linux/test_hooks/*.cpp")
  target_sources(plova PRIVATE ${_hook_sources})
  target_compile_definitions(plova PRIVATE PLOVA_TEST_HOOKS=1)
endif()
