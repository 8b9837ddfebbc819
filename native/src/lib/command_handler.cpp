#include "lib/command_handler.hpp"

#include <exception>
#include <string>
#include <utility>

#include "lib/logger.hpp"
#include "network/api_request.hpp"
#include "network/login_api.hpp"
#include "network/network_runtime.hpp"
#include "network/records.hpp"
#include "network/runtime_loader.hpp"
#include "velmora/settings.hpp"

namespace velmora {
namespace {

constexpr std::string_view argument_key = "request";

std::string invalid_args_text(std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(argument_key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// The member `request` of the call's arguments, or the rejection's reason.
std::expected<network::json_value, std::string> argument_of(std::string_view command,
                                                            std::string_view args_json) {
  std::expected<network::json_value, std::string> args = network::parse_json(args_json);
  if (!args) return std::unexpected(args.error());
  if (!args->is_object()) return network::invalid_type(*args, "a map");
  const auto member = args->find(argument_key);
  if (member == args->end()) {
    return std::unexpected("command " + std::string(command) + " missing required key " +
                           std::string(argument_key));
  }
  return std::move(*member);
}

// Reads the argument record and runs the body, or rejects the call. Network thread.
template <class record, class reader, class body>
void run_command(std::string_view command, std::string_view args_json, reader read, body run,
                 network::command_context context, const command_reply& reply) {
  std::expected<network::json_value, std::string> argument = argument_of(command, args_json);
  if (!argument) {
    reply({false, invalid_args_text(command, argument.error())});
    return;
  }
  std::expected<record, std::string> request = read(*argument);
  if (!request) {
    reply({false, invalid_args_text(command, request.error())});
    return;
  }
  run(*request, context, [reply](network::ApiResponse response) {
    reply({true, network::write_api_response(std::move(response))});
  });
}

}  // namespace

struct command_handler::impl {
  impl(logger& log_to, upload_staging& staging_from, std::string curl_file)
      : log(log_to), staging(staging_from), runtime(std::move(curl_file)) {}

  logger& log;
  upload_staging& staging;
  // Made by the first command: until the user acts, the window has not loaded libcurl and its
  // TLS libraries (megabytes of its own), and the login screen at rest needs none of them.
  network::runtime_loader runtime;
};

command_handler::command_handler(logger& log, upload_staging& staging)
    : command_handler(log, staging, network::curl_library::system_file()) {}

command_handler::command_handler(logger& log, upload_staging& staging, std::string curl_file)
    : impl_(std::make_unique<impl>(log, staging, std::move(curl_file))) {}

command_handler::~command_handler() = default;

bool command_handler::handle(std::string_view name, std::string_view args_json, command_call call) {
  const bool is_api_request = name == "api_request";
  if (!is_api_request && name != "login_api") return false;
  // The task holds the log and the staging, not the handler: it runs on the network thread,
  // which the runtime joins before either is gone, even while the handler is being destroyed.
  auto run = [&log = impl_->log, &staging = impl_->staging, is_api_request,
              args = std::string(args_json), call](network::network_runtime& runtime) mutable {
    // Called once: what it holds moves on into the task.
    runtime.post(
        [&log, &runtime, &staging, is_api_request, args = std::move(args), call = std::move(call)] {
          const command_reply& reply = call.reply;
          const network::command_context context{
              log, runtime, settings::business_server_url, staging, call.progress, call.cancelled};
          const std::string_view command = is_api_request ? "api_request" : "login_api";
          try {
            if (is_api_request) {
              run_command<network::ApiRequest>(command, args, network::read_api_request,
                                               network::api_request, context, reply);
            } else {
              run_command<network::LoginRequest>(command, args, network::read_login_request,
                                                 network::login_api, context, reply);
            }
          } catch (const std::exception& error) {
            // A bug or exhausted memory: the page still gets its one answer.
            reply({false, error.what()});
          }
        });
  };
  // libcurl is missing or of no use: this call fails with the reason, the next one tries again.
  auto refuse = [reply = call.reply](const std::string& reason) { reply({false, reason}); };
  impl_->runtime.with_runtime(std::move(run), std::move(refuse));
  return true;
}

}  // namespace velmora
