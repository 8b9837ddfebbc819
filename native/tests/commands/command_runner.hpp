#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_handler.hpp"
#include "network/records.hpp"

namespace velmora::testing {

// What one call produced: its settled outcome and the log lines it wrote, in order.
struct command_run {
  command_outcome outcome;
  std::vector<std::string> log_lines;

  // The reply record, member order kept. Only for resolved calls.
  nlohmann::ordered_json reply() const;
  // The first log line starting with `prefix`, or an empty string.
  std::string log_line(std::string_view prefix) const;
};

// Runs one call through a fresh command handler and waits for its outcome.
command_run run_command(std::string_view name, std::string_view args_json);

// Runs `api_request` with `request` (a JSON object) as its argument record.
command_run run_api_request(const nlohmann::json& request);

// Runs the login command against `business_server_url` instead of the compiled-in setting.
command_run run_login(std::string_view business_server_url, const network::LoginRequest& request);

}  // namespace velmora::testing
