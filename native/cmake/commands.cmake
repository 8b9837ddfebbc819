# The command bridge's native end and the two network commands (no GTK), their developer
# tool, tests, fuzz target and benchmark client.
# libcurl's header only: the executable loads the library when the first command needs it.
find_package(CURL 7.87 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(Threads REQUIRED)

set(_commands_dir ${CMAKE_CURRENT_LIST_DIR}/..)

# Reading outside input (arguments, bodies), the records and log masking: pure code, shared
# with the fuzz target.
set(VELMORA_INPUT_READING_SOURCES
    ${_commands_dir}/src/network/charset.cpp
    ${_commands_dir}/src/network/json_reader.cpp
    ${_commands_dir}/src/network/records.cpp
    ${_commands_dir}/src/network/log_format.cpp)

# Files the page hands over for uploads, staged on disk; shared by the shell (which writes them)
# and the commands (which send them).
add_library(velmora_upload_staging STATIC
  ${_commands_dir}/src/lib/unguessable_token.cpp
  ${_commands_dir}/src/lib/upload_staging.cpp)
target_include_directories(velmora_upload_staging PUBLIC ${_commands_dir}/src)
velmora_set_warnings(velmora_upload_staging)

add_library(velmora_commands STATIC
  ${VELMORA_INPUT_READING_SOURCES}
  ${_commands_dir}/src/lib/logger.cpp
  ${_commands_dir}/src/lib/command_handler.cpp
  ${_commands_dir}/src/lib/posix/shared_library.cpp
  ${_commands_dir}/src/network/curl_library.cpp
  ${_commands_dir}/src/network/http_transfer.cpp
  ${_commands_dir}/src/network/network_runtime.cpp
  ${_commands_dir}/src/network/runtime_loader.cpp
  ${_commands_dir}/src/network/command_steps.cpp
  ${_commands_dir}/src/network/request_url.cpp
  ${_commands_dir}/src/network/multipart_form.cpp
  ${_commands_dir}/src/network/api_request.cpp
  ${_commands_dir}/src/network/login_api.cpp)
target_include_directories(velmora_commands PUBLIC ${_commands_dir}/src ${CMAKE_BINARY_DIR}/generated)
target_include_directories(velmora_commands SYSTEM PUBLIC ${CURL_INCLUDE_DIRS})
target_link_libraries(velmora_commands PUBLIC velmora_upload_staging nlohmann_json::nlohmann_json
                                              Threads::Threads velmora_common ${CMAKE_DL_LIBS})
velmora_set_warnings(velmora_commands)

# Developer tool: one command through the same handler (built, not installed).
add_executable(velmora-invoke ${_commands_dir}/tools/velmora_invoke.cpp)
target_link_libraries(velmora-invoke PRIVATE velmora_commands)
velmora_set_warnings(velmora-invoke)

if(VELMORA_BUILD_TESTS)
  find_package(Boost 1.81 REQUIRED)
  # A recording HTTP server on loopback, for the tests and the benchmark.
  add_library(velmora_loopback_server STATIC ${_commands_dir}/tests/commands/loopback_server.cpp)
  target_include_directories(velmora_loopback_server PUBLIC ${_commands_dir}/tests/commands)
  target_link_libraries(velmora_loopback_server PUBLIC Boost::headers Threads::Threads)
  velmora_set_warnings(velmora_loopback_server)

  add_executable(velmora_commands_tests
    ${_commands_dir}/tests/commands/command_runner.cpp
    ${_commands_dir}/tests/commands/bridge_test.cpp
    ${_commands_dir}/tests/commands/api_request_test.cpp
    ${_commands_dir}/tests/commands/login_api_test.cpp
    ${_commands_dir}/tests/commands/safe_forms_test.cpp
    ${_commands_dir}/tests/commands/log_masking_test.cpp
    ${_commands_dir}/tests/commands/concurrency_test.cpp
    ${_commands_dir}/tests/commands/curl_loading_test.cpp
    ${_commands_dir}/tests/commands/logger_test.cpp
    ${_commands_dir}/tests/commands/invoke_tool_test.cpp
    ${_commands_dir}/tests/commands/child_process.cpp
    ${_commands_dir}/tests/commands/upload_staging_test.cpp
    ${_commands_dir}/tests/commands/upload_test.cpp
    ${_commands_dir}/tests/commands/reply_memory_test.cpp)
  target_link_libraries(velmora_commands_tests PRIVATE velmora_commands velmora_loopback_server
                                                       GTest::gtest_main)
  # Two libraries the loader must turn down: too old, and new enough but lacking functions.
  foreach(_fake old:7.50.0:0x073200 partial:7.88.1:0x075801)
    string(REPLACE ":" ";" _fake ${_fake})
    list(GET _fake 0 _kind)
    list(GET _fake 1 _version)
    list(GET _fake 2 _version_num)
    add_library(velmora_fake_curl_${_kind} MODULE ${_commands_dir}/tests/commands/fake_curl.cpp)
    target_include_directories(velmora_fake_curl_${_kind} SYSTEM PRIVATE ${CURL_INCLUDE_DIRS})
    target_compile_definitions(velmora_fake_curl_${_kind} PRIVATE FAKE_CURL_VERSION="${_version}"
                                                                  FAKE_CURL_VERSION_NUM=${_version_num})
  endforeach()
  target_compile_definitions(velmora_commands_tests
                             PRIVATE VELMORA_INVOKE_PATH="$<TARGET_FILE:velmora-invoke>"
                                     VELMORA_OLD_CURL_PATH="$<TARGET_FILE:velmora_fake_curl_old>"
                                     VELMORA_PARTIAL_CURL_PATH="$<TARGET_FILE:velmora_fake_curl_partial>"
                                     VELMORA_SYSTEM_CURL_PATH="$<TARGET_FILE:CURL::libcurl>")
  add_dependencies(velmora_commands_tests velmora-invoke velmora_fake_curl_old
                   velmora_fake_curl_partial)
  velmora_set_warnings(velmora_commands_tests)
  gtest_discover_tests(velmora_commands_tests TEST_PREFIX "native." DISCOVERY_TIMEOUT 30)

  # Benchmark client: api_request against the curl command line (bench/native-commands).
  add_executable(velmora_commands_bench
                 ${_commands_dir}/../bench/native-commands/api_request_bench.cpp)
  target_link_libraries(velmora_commands_bench PRIVATE velmora_commands velmora_loopback_server)
  velmora_set_warnings(velmora_commands_bench)
  # Upload benchmark: api_request with a staged file against curl -F (bench/native-commands).
  add_executable(velmora_upload_bench ${_commands_dir}/../bench/native-commands/upload_bench.cpp
                                      ${_commands_dir}/tests/commands/child_process.cpp)
  target_include_directories(velmora_upload_bench PRIVATE ${_commands_dir}/tests/commands)
  target_link_libraries(velmora_upload_bench PRIVATE velmora_loopback_server
                                                     nlohmann_json::nlohmann_json)
  target_compile_definitions(velmora_upload_bench
                             PRIVATE VELMORA_INVOKE_PATH="$<TARGET_FILE:velmora-invoke>")
  add_dependencies(velmora_upload_bench velmora-invoke)
  velmora_set_warnings(velmora_upload_bench)
endif()

if(VELMORA_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  add_executable(velmora_records_fuzzer ${_commands_dir}/fuzz/records_fuzzer.cpp
                                        ${VELMORA_INPUT_READING_SOURCES})
  target_include_directories(velmora_records_fuzzer PRIVATE ${_commands_dir}/src)
  target_link_libraries(velmora_records_fuzzer PRIVATE nlohmann_json::nlohmann_json velmora_common)
  target_compile_options(velmora_records_fuzzer PRIVATE ${_fuzz_flags})
  target_link_options(velmora_records_fuzzer PRIVATE ${_fuzz_flags})
  velmora_set_warnings(velmora_records_fuzzer)
endif()
