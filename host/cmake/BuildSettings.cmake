# Reads the one build settings file and generates a header with the values the host needs.
# The file is a configure dependency, so editing it re-runs CMake.
set(_default_settings "${PLOVA_REPO_ROOT}/config/build-settings.json")
if(DEFINED ENV{PLOVA_BUILD_SETTINGS} AND NOT "$ENV{PLOVA_BUILD_SETTINGS}" STREQUAL "")
  set(_default_settings "$ENV{PLOVA_BUILD_SETTINGS}")
endif()
set(PLOVA_BUILD_SETTINGS "${_default_settings}" CACHE FILEPATH "Build settings JSON file")

if(NOT EXISTS "${PLOVA_BUILD_SETTINGS}")
  message(FATAL_ERROR "Build settings file not found: ${PLOVA_BUILD_SETTINGS}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PLOVA_BUILD_SETTINGS}")
file(READ "${PLOVA_BUILD_SETTINGS}" _settings_json)

# Values go into raw string literals; refuse the one sequence that would end such a literal.
function(_plova_setting out key required)
  string(JSON _value ERROR_VARIABLE _error GET "${_settings_json}" "${key}")
  if(_error)
    if(required)
      message(FATAL_ERROR "Build settings ${PLOVA_BUILD_SETTINGS} lack \"${key}\"")
    endif()
    set(_value "")
  endif()
  string(FIND "${_value}" ")plova\"" _bad)
  if(NOT _bad EQUAL -1)
    message(FATAL_ERROR "Build setting ${key} holds an impossible value")
  endif()
  set(${out} "${_value}" PARENT_SCOPE)
endfunction()

_plova_setting(PLOVA_SETTING_BACKEND_URL backendUrl TRUE)
_plova_setting(PLOVA_SETTING_WEBSITE_URL websiteUrl TRUE)
_plova_setting(PLOVA_SETTING_MAKER_WEBSITE_URL makerWebsiteUrl TRUE)
_plova_setting(PLOVA_SETTING_VIDEO_CALL_DOMAIN videoCallDomain TRUE)
_plova_setting(PLOVA_SETTING_BUILD_NUMBER buildNumber TRUE)
_plova_setting(_local_cert_file localCertificateFile FALSE)

if(NOT PLOVA_SETTING_BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "Build setting buildNumber must be a whole number")
endif()

# A local-backend build trusts exactly the local server's certificate, embedded here so the
# program never reads it from disk at run time.
set(PLOVA_SETTING_LOCAL_CERTIFICATE_PEM "")
if(NOT _local_cert_file STREQUAL "")
  if(NOT IS_ABSOLUTE "${_local_cert_file}")
    get_filename_component(_local_cert_file "${_local_cert_file}" ABSOLUTE BASE_DIR "${PLOVA_REPO_ROOT}")
  endif()
  if(NOT EXISTS "${_local_cert_file}")
    message(FATAL_ERROR "localCertificateFile not found: ${_local_cert_file}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_local_cert_file}")
  file(READ "${_local_cert_file}" PLOVA_SETTING_LOCAL_CERTIFICATE_PEM)
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in"
               "${PLOVA_GENERATED_DIR}/generated/build_settings.hpp" @ONLY)
