# Desktop services: the password store (libsecret) and notifications (libnotify). The tray's
# StatusNotifierItem and launcher badge speak D-Bus through GIO, and its XEmbed fallback is GTK's.
pkg_check_modules(PLOVA_SERVICES REQUIRED IMPORTED_TARGET libsecret-1 libnotify)
target_link_libraries(plova PRIVATE PkgConfig::PLOVA_SERVICES)
