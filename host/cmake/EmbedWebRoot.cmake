# plova_embed_web_root(<target> <web root>): a static library holding every file under the web
# root, Brotli-compressed by our embed tool and linked in with .incbin, together with the
# table that embedded_web_files() returns.
function(plova_embed_web_root target web_root)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${web_root}/*")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${target}")
  add_custom_command(
    OUTPUT "${_out}/files.cpp" "${_out}/files.blob"
    COMMAND "$<TARGET_FILE:plova_embed>" "${web_root}" "${_out}/files.cpp" "${_out}/files.blob"
    DEPENDS plova_embed ${_files}
    COMMENT "Compressing the web files of ${web_root}"
    VERBATIM)
  set_source_files_properties("${_out}/files.cpp" PROPERTIES OBJECT_DEPENDS "${_out}/files.blob")
  add_library(${target} STATIC "${_out}/files.cpp")
  target_link_libraries(${target} PUBLIC plova_core)
endfunction()
