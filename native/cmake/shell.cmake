# The page assets, the window shell and the `velmora` executable.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
# GTK's link flags export every symbol of an executable, for GtkBuilder's signal lookup, which
# nothing here uses: hundreds of names that each start of velmora would map privately for nothing.
foreach(_gtk_target PkgConfig::GTK3 PkgConfig::WEBKITGTK)
  get_target_property(_link_options ${_gtk_target} INTERFACE_LINK_OPTIONS)
  if(_link_options)
    list(REMOVE_ITEM _link_options "-Wl,--export-dynamic")
    set_target_properties(${_gtk_target} PROPERTIES INTERFACE_LINK_OPTIONS "${_link_options}")
  endif()
endforeach()
find_package(nlohmann_json 3.11 REQUIRED)

set(VELMORA_PAGE_DIST_DIR "" CACHE PATH
    "Embed this already built page directory instead of building page/ (tests, benchmarks)")

set(_shell_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)

# Build-time tool: directory or files in, Brotli-compressed sorted table (C++ source) out.
add_executable(velmora_asset_table_gen ${_shell_dir}/tools/asset_table_gen.cpp)
target_link_libraries(velmora_asset_table_gen PRIVATE PkgConfig::BROTLI)
velmora_set_warnings(velmora_asset_table_gen)

# The page: built by Vite with the deployment settings, unless a built directory is given.
if(VELMORA_PAGE_DIST_DIR)
  set(VELMORA_PAGE_DIST ${VELMORA_PAGE_DIST_DIR})
  file(GLOB_RECURSE _page_dist_files CONFIGURE_DEPENDS ${VELMORA_PAGE_DIST}/*)
  set(_page_dist_dependency ${_page_dist_files})
else()
  set(VELMORA_PAGE_DIST ${CMAKE_CURRENT_BINARY_DIR}/page-dist)
  set(_page_source_dir ${CMAKE_SOURCE_DIR}/page)
  file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS
       ${_page_source_dir}/src/* ${_page_source_dir}/index.html ${_page_source_dir}/*.json
       ${_page_source_dir}/vite.config.* ${_page_source_dir}/public/*
       ${_page_source_dir}/plugins/*)
  set(_page_dist_dependency ${CMAKE_CURRENT_BINARY_DIR}/page-dist.stamp)
  add_custom_command(
    OUTPUT ${_page_dist_dependency}
    COMMAND ${CMAKE_COMMAND} -E env ${VELMORA_PAGE_BUILD_ENV}
            npm run build -- --outDir ${VELMORA_PAGE_DIST} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${_page_dist_dependency}
    WORKING_DIRECTORY ${_page_source_dir}
    DEPENDS ${_page_sources}
    COMMENT "Building the page with Vite"
    VERBATIM USES_TERMINAL)
endif()

add_custom_command(
  OUTPUT ${_generated_dir}/page_asset_table.cpp
  COMMAND velmora_asset_table_gen ${_generated_dir}/page_asset_table.cpp page_asset_table
          --dir ${VELMORA_PAGE_DIST}
  DEPENDS velmora_asset_table_gen ${_page_dist_dependency}
  COMMENT "Compressing the page into the asset table"
  VERBATIM)

# The shell's own resources: the bridge script and the window icon pixels.
add_custom_command(
  OUTPUT ${_generated_dir}/shell_resource_table.cpp
  COMMAND velmora_asset_table_gen ${_generated_dir}/shell_resource_table.cpp shell_resource_table
          --dir ${_shell_dir}/js
          --file /window-icon-32.rgba ${_shell_dir}/icons/window-icon-32.rgba
  DEPENDS velmora_asset_table_gen ${_shell_dir}/js/bridge.js ${_shell_dir}/icons/window-icon-32.rgba
  COMMENT "Compressing the shell's resources"
  VERBATIM)

# Lookup, path rules and media types; no table of its own, so tests bring fixtures.
add_library(velmora_assets STATIC ${_shell_dir}/src/lib/assets.cpp)
target_include_directories(velmora_assets PUBLIC ${_shell_dir}/src)
target_link_libraries(velmora_assets PUBLIC PkgConfig::BROTLI PRIVATE velmora_common)
velmora_set_warnings(velmora_assets)

# Generated code gets no warning policy: its long literals are beyond what -Wpedantic allows.
add_library(velmora_embedded_assets STATIC ${_generated_dir}/page_asset_table.cpp
                                           ${_generated_dir}/shell_resource_table.cpp)
target_link_libraries(velmora_embedded_assets PUBLIC velmora_assets)

# Platform-neutral shell plus the Linux backend; GTK and WebKit stay inside the backend.
add_library(velmora_shell STATIC
  ${_shell_dir}/src/shell/linux/main_thread.cpp
  ${_shell_dir}/src/shell/linux/gtk_shell.cpp
  ${_shell_dir}/src/shell/linux/asset_scheme.cpp
  ${_shell_dir}/src/shell/linux/script_bridge.cpp
  ${_shell_dir}/src/shell/linux/navigation_guard.cpp
  ${_shell_dir}/src/shell/linux/file_transfer.cpp
  ${_shell_dir}/src/shell/linux/clipboard_paste.cpp
  ${_shell_dir}/src/shell/linux/x11_clipboard.cpp
  ${_shell_dir}/src/shell/linux/clipboard_offer.cpp
  ${_shell_dir}/src/shell/linux/sealed_memory.cpp
  ${_shell_dir}/src/shell/linux/pasted_image_handoff.cpp
  ${_shell_dir}/src/shell/linux/web_extension.cpp
  ${_shell_dir}/src/shell/linux/screenshot_portal.cpp
  ${_shell_dir}/src/shell/linux/upload_scheme.cpp
  ${_shell_dir}/src/shell/linux/automation.cpp
  ${_shell_dir}/src/shell/linux/desktop_attention_gtk.cpp
  ${_shell_dir}/src/shell/linux/launcher_entry.cpp
  ${_shell_dir}/src/shell/linux/private_folder.cpp
  ${_shell_dir}/src/shell/linux/saved_downloads.cpp
  ${_shell_dir}/src/shell/linux/download_request.cpp
  ${_shell_dir}/src/shell/linux/downloads_folder.cpp
  ${_shell_dir}/src/shell/linux/show_download.cpp
  ${_shell_dir}/src/shell/desktop_attention.cpp
  ${_shell_dir}/src/shell/transfer_store.cpp
  ${_shell_dir}/src/shell/pasted_image.cpp
  ${_shell_dir}/src/shell/paste_route.cpp
  ${_shell_dir}/src/shell/download_name.cpp
  ${_shell_dir}/src/shell/download_order.cpp
  ${_shell_dir}/src/shell/upload_route.cpp)
target_include_directories(velmora_shell PUBLIC ${_shell_dir}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velmora_shell PUBLIC velmora_assets velmora_upload_staging PRIVATE PkgConfig::GTK3 PkgConfig::WEBKITGTK PkgConfig::XCB
                                                                  nlohmann_json::nlohmann_json velmora_common)
velmora_set_warnings(velmora_shell)

# The web extension that WebKit loads into the window's web process: it hands pasted images to
# the page from shared memory. A folder of its own beside the executable (WebKit loads every
# library in it); installed under the library folder, which the shell finds relative to its own.
include(GNUInstallDirs)
set(VELMORA_WEB_EXTENSION_FILE libvelmora-web-extension.so)
set(VELMORA_INSTALLED_WEB_EXTENSION_DIR ${CMAKE_INSTALL_LIBDIR}/velmora/web-extensions)
file(RELATIVE_PATH _installed_extension_folder ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALLED_WEB_EXTENSION_DIR})
pkg_check_modules(WEBKITGTK_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
add_library(velmora_web_extension MODULE
  ${_shell_dir}/src/web_extension/extension_entry.cpp
  ${_shell_dir}/src/web_extension/paste_receiver.cpp
  ${_shell_dir}/src/web_extension/start_up_heap.cpp)
target_include_directories(velmora_web_extension PRIVATE ${_shell_dir}/src)
target_link_libraries(velmora_web_extension PRIVATE PkgConfig::WEBKITGTK_EXTENSION)
set_target_properties(velmora_web_extension PROPERTIES
  OUTPUT_NAME velmora-web-extension
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/web-extensions
  CXX_VISIBILITY_PRESET hidden)
velmora_set_warnings(velmora_web_extension)
target_compile_definitions(velmora_shell PRIVATE
  VELMORA_WEB_EXTENSION_FILE="${VELMORA_WEB_EXTENSION_FILE}"
  VELMORA_INSTALLED_WEB_EXTENSION_FOLDER="${_installed_extension_folder}")

add_library(velmora_host STATIC ${_shell_dir}/src/lib/run.cpp ${_shell_dir}/src/lib/app_context.cpp
                                ${_shell_dir}/src/lib/large_stack_thread.cpp)
target_include_directories(velmora_host PUBLIC ${_shell_dir}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velmora_host PUBLIC velmora_shell velmora_embedded_assets velmora_commands)
velmora_set_warnings(velmora_host)

add_executable(velmora ${_shell_dir}/src/main.cpp)
target_link_libraries(velmora PRIVATE velmora_host)
# Pasted images reach the page only through the extension: built with the executable.
add_dependencies(velmora velmora_web_extension)
velmora_set_warnings(velmora)

if(VELMORA_BUILD_TESTS)
  add_executable(velmora_shell_tests
    ${_shell_dir}/tests/shell/assets_test.cpp
    ${_shell_dir}/tests/shell/embedded_assets_test.cpp
    ${_shell_dir}/tests/shell/transfer_store_test.cpp
    ${_shell_dir}/tests/shell/pasted_image_gate_test.cpp
    ${_shell_dir}/tests/shell/pasted_image_test.cpp
    ${_shell_dir}/tests/shell/paste_route_test.cpp
    ${_shell_dir}/tests/shell/upload_route_test.cpp
    ${_shell_dir}/tests/shell/download_name_test.cpp
    ${_shell_dir}/tests/shell/download_order_test.cpp
    ${_shell_dir}/tests/shell/desktop_attention_test.cpp
    ${_shell_dir}/tests/shell/launcher_entry_test.cpp
    ${_shell_dir}/tests/shell/private_folder_test.cpp
    ${_shell_dir}/tests/shell/private_origin_test.cpp
    ${_shell_dir}/tests/shell/app_context_test.cpp
    ${_shell_dir}/tests/shell/startup_failure_test.cpp)
  target_compile_definitions(velmora_shell_tests PRIVATE
                             VELMORA_PAGE_DIST_PATH="${VELMORA_PAGE_DIST}"
                             VELMORA_EXE_PATH="$<TARGET_FILE:velmora>")
  add_dependencies(velmora_shell_tests velmora)
  target_link_libraries(velmora_shell_tests PRIVATE velmora_host GTest::gtest_main
                                                    nlohmann_json::nlohmann_json PkgConfig::GTK3)
  velmora_set_warnings(velmora_shell_tests)
  gtest_discover_tests(velmora_shell_tests TEST_PREFIX "native." DISCOVERY_TIMEOUT 30)

  # Drag source for the end-to-end drop test (tests/e2e), built beside the executable.
  add_executable(velmora_drag_source ${_shell_dir}/tests/shell/drag_source.cpp)
  target_link_libraries(velmora_drag_source PRIVATE PkgConfig::GTK3)
  velmora_set_warnings(velmora_drag_source)

  # Clipboard owner for the end-to-end paste test: offers an image the way GTK screenshot tools
  # do (gtk_clipboard_set_image).
  add_executable(velmora_clipboard_owner ${_shell_dir}/tests/shell/clipboard_owner.cpp)
  target_link_libraries(velmora_clipboard_owner PRIVATE PkgConfig::GTK3)
  velmora_set_warnings(velmora_clipboard_owner)

  # A stand-in XDG desktop portal for the end-to-end screenshot test.
  add_executable(velmora_fake_screenshot_portal ${_shell_dir}/tests/shell/fake_screenshot_portal.cpp)
  target_link_libraries(velmora_fake_screenshot_portal PRIVATE PkgConfig::GTK3)
  velmora_set_warnings(velmora_fake_screenshot_portal)

  # A stand-in notification server and dock for the end-to-end notification test.
  add_executable(velmora_fake_notification_server
                 ${_shell_dir}/tests/shell/fake_notification_server.cpp)
  target_link_libraries(velmora_fake_notification_server PRIVATE PkgConfig::GTK3)
  velmora_set_warnings(velmora_fake_notification_server)
endif()

include(${_shell_dir}/packaging/install.cmake)

# Benchmarks (bench/native-shell): the bare webview baseline and asset serving.
add_executable(velmora_bare_webview ${CMAKE_SOURCE_DIR}/bench/native-shell/bare_webview.cpp)
target_link_libraries(velmora_bare_webview PRIVATE PkgConfig::GTK3 PkgConfig::WEBKITGTK)
velmora_set_warnings(velmora_bare_webview)
add_subdirectory(${CMAKE_SOURCE_DIR}/bench/startup ${CMAKE_CURRENT_BINARY_DIR}/bench-startup)
add_executable(velmora_asset_bench ${CMAKE_SOURCE_DIR}/bench/native-shell/asset_serving_bench.cpp)
target_link_libraries(velmora_asset_bench PRIVATE velmora_embedded_assets)
target_compile_definitions(velmora_asset_bench PRIVATE VELMORA_PAGE_DIST_PATH="${VELMORA_PAGE_DIST}")
velmora_set_warnings(velmora_asset_bench)
