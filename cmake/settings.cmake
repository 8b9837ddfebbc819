# Deployment settings. They are compiled into the native host (generated header)
# and into the page (Vite environment), so one list serves both halves.
# The defaults point at the local services started by velmora-devstack.
set(VELMORA_BUNDLE_IDENTIFIER "com.norvik.velmora" CACHE STRING "Bundle identifier (reverse domain)")
set(VELMORA_BUSINESS_SERVER_URL "http://127.0.0.1:8080" CACHE STRING "Business server base URL")
set(VELMORA_REFERER_ORIGIN "http://127.0.0.1:8080" CACHE STRING "Origin sent as Referer by the native commands")
set(VELMORA_FILE_SERVER_URL "http://127.0.0.1:8000" CACHE STRING "File server base URL")
set(VELMORA_IM_APP_KEY "velmoradev001" CACHE STRING "IM application key (13 lowercase letters and digits)")
set(VELMORA_IM_SERVICE_URL "ws://127.0.0.1:8090" CACHE STRING "IM service WebSocket address")
set(VELMORA_EMOJI_SCRIPT_URL "" CACHE STRING "Address of the emoji script; empty leaves the tag out")
set(VELMORA_EMOJI_SCRIPT_INTEGRITY "" CACHE STRING "Subresource-integrity hash of the emoji script")
set(VELMORA_PLACEHOLDER_IMAGE_URL "http://127.0.0.1:8000/placeholder/" CACHE STRING
    "Placeholder-image service base URL; a size such as 60x60 is appended")
set(VELMORA_WEBSITE_URL "https://norvik.example/" CACHE STRING "The maker's web site")

if(NOT VELMORA_IM_APP_KEY MATCHES "^[a-z0-9]+$")
  message(FATAL_ERROR "VELMORA_IM_APP_KEY must be lowercase letters and digits")
endif()
string(LENGTH "${VELMORA_IM_APP_KEY}" _velmora_app_key_length)
if(NOT _velmora_app_key_length EQUAL 13)
  message(FATAL_ERROR "VELMORA_IM_APP_KEY must have 13 characters")
endif()

# Environment for the page build: every setting as VITE_<NAME>.
set(VELMORA_PAGE_BUILD_ENV
    "VITE_BUSINESS_SERVER_URL=${VELMORA_BUSINESS_SERVER_URL}"
    "VITE_REFERER_ORIGIN=${VELMORA_REFERER_ORIGIN}"
    "VITE_FILE_SERVER_URL=${VELMORA_FILE_SERVER_URL}"
    "VITE_IM_APP_KEY=${VELMORA_IM_APP_KEY}"
    "VITE_IM_SERVICE_URL=${VELMORA_IM_SERVICE_URL}"
    "VITE_EMOJI_SCRIPT_URL=${VELMORA_EMOJI_SCRIPT_URL}"
    "VITE_EMOJI_SCRIPT_INTEGRITY=${VELMORA_EMOJI_SCRIPT_INTEGRITY}"
    "VITE_PLACEHOLDER_IMAGE_URL=${VELMORA_PLACEHOLDER_IMAGE_URL}"
    "VITE_WEBSITE_URL=${VELMORA_WEBSITE_URL}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/settings.hpp.in ${CMAKE_BINARY_DIR}/generated/velmora/settings.hpp @ONLY)
