/*
 * Runs a single command to its end with its own logger and staging, and returns the outcome with
 * the log split into lines. A promise carries the result from the command's callback to the
 * waiting test. The nested scopes fix the order of destruction: handler or runtime first, then the
 * promise and the logger, and only then is the log text read.
 */
#include "command_runner.hpp"

#include <future>
#include <sstream>
#include <utility>

#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "network/login_api.hpp"
#include "network/network_runtime.hpp"

namespace velmora::testing {
namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Throws when the payload is not JSON, as with a rejection's plain text.
nlohmann::ordered_json command_run::reply() const {
  return nlohmann::ordered_json::parse(outcome.payload);
}

std::string command_run::log_line(std::string_view prefix) const {
  for (const std::string& line : log_lines) {
    if (line.starts_with(prefix)) return line;
  }
  return {};
}

command_run run_command(std::string_view name, std::string_view args_json) {
  std::ostringstream log_text;
  command_run run;
  {
    logger log(log_text);
    std::promise<command_outcome> settled;
    auto outcome = settled.get_future();
    {
      upload_staging staging;
      command_handler handler(log, staging);
      const bool is_taken = handler.handle(
          name, args_json,
          {[&settled](command_outcome done) { settled.set_value(std::move(done)); }, {}, {}});
      // An unknown name leaves the callback unused, so the promise is settled here; otherwise the
      // wait below would never end.
      if (!is_taken) settled.set_value({false, "Command " + std::string(name) + " not found"});
      run.outcome = outcome.get();
    }
  }  // the logger writes out every line before it goes
  run.log_lines = split_lines(log_text.str());
  return run;
}

command_run run_api_request(const nlohmann::json& request) {
  return run_command("api_request", nlohmann::json{{"request", request}}.dump());
}

command_run run_login(std::string_view business_server_url, const network::LoginRequest& request) {
  std::ostringstream log_text;
  command_run run;
  {
    logger log(log_text);
    std::promise<network::ApiResponse> settled;
    auto outcome = settled.get_future();
    {
      upload_staging staging;
      network::network_runtime runtime;
      // Capturing by reference works because this function waits for the response before its
      // locals go away.
      runtime.post([&] {
        network::login_api(
            request, {log, runtime, business_server_url, staging, {}, {}},
            [&settled](network::ApiResponse response) { settled.set_value(std::move(response)); });
      });
      // Always marked as resolved: a failed login is reported inside the response record.
      run.outcome = {true, network::write_api_response(outcome.get())};
    }
  }
  run.log_lines = split_lines(log_text.str());
  return run;
}

}  // namespace velmora::testing
