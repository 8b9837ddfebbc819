#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/call_control.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "network/http_transfer.hpp"
#include "network/network_runtime.hpp"
#include "network/records.hpp"

namespace velmora::network {

// What a command body runs with: where its log lines go, the thread that sends, the business
// server's base URL (the setting, unless a test points it elsewhere), the files the page
// staged for uploads, and the call's own progress listener and cancel flag (both optional).
struct command_context {
  logger& log;
  network_runtime& runtime;
  std::string_view business_server_url;
  upload_staging& staging;
  progress_sink progress;
  cancel_flag cancelled;
};

// Receives the one reply of a command body, on the network thread.
using reply_sink = std::function<void(ApiResponse)>;

// Turns a response into the command's reply.
// Turns a response into the command's reply; it may take the body out of the response.
using response_handler =
    std::function<void(logger& log, http_response&& response, const reply_sink& reply)>;

// The steps both commands share. Thread: the network thread.

// Sends `request` with the call's progress listener and cancel flag; a sending failure is logged
// and replied, a response goes to `on_response`. A call cancelled before or while it runs is
// answered with cancelled_reply. Should `on_response` throw, the call is answered as a reading
// failure.
void send_request(command_context context, http_request request, reply_sink reply,
                  response_handler on_response);

// User-Agent, Accept and Referer, appended in this order after the caller's headers.
void append_fixed_headers(std::vector<header_field>& headers);

// Logs the failure and builds the reply for a request that got no response.
ApiResponse sending_failure_reply(logger& log, const std::string& client_text);
// Logs and builds the reply for a call that the page cancelled.
ApiResponse cancelled_reply(logger& log);
// Logs and builds the reply for a request the command refuses to send (its data cannot be
// sent as asked); `reason` goes to `details`.
ApiResponse invalid_data_reply(logger& log, const std::string& reason);
// Logs the failure and builds the reply for a body that could not be read.
ApiResponse reading_failure_reply(logger& log, const std::string& error_text);

// What both commands read first from a response, its log lines written in this order: status
// and headers, cookies (masked, also when there are none), then the body (masked) unless it
// could not be read.
struct received_response {
  // Printable response headers only, a later value replacing an earlier one.
  string_map headers;
  // The printable Set-Cookie values in order; nullopt when there are none, as the reply wants it.
  std::optional<std::vector<std::string>> cookies;
  // Why the body could not be read; `text` and `scanned` are then empty.
  std::optional<std::string> reading_error;
  // The body decoded with the response's charset.
  std::string text;
  // scan_json(text): what the body log line was built from.
  scanned_json scanned;
};

// Takes the body out of `response`, not copying it.
received_response receive_response(logger& log, http_response&& response);

// Logs how the body read as JSON: the masked debug form, or the reader's message.
void log_parse_outcome(logger& log, scanned_json&& scanned);

}  // namespace velmora::network
