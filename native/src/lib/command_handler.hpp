#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/call_control.hpp"

namespace velmora {

class logger;
class upload_staging;

// The settled outcome of one command call: JSON text of the reply when resolved,
// the error text when rejected.
struct command_outcome {
  bool is_resolved = false;
  std::string payload;
};

using command_reply = std::function<void(command_outcome)>;

// One call as the handler receives it: where its one reply goes, who hears of its progress (may
// be empty), and the flag its caller raises to cancel it (may be empty).
struct command_call {
  command_reply reply;
  progress_sink progress;
  cancel_flag cancelled;
};

// The native end of the command bridge: knows the product's commands and runs them
// off the calling thread. Owns the network runtime; destroying it abandons calls in flight.
// Claims the files that calls name from `staging`, which must outlive it.
class command_handler {
 public:
  command_handler(logger& log, upload_staging& staging);
  // Sends with the libcurl in `curl_file` instead of the system's (tests).
  command_handler(logger& log, upload_staging& staging, std::string curl_file);
  ~command_handler();
  command_handler(const command_handler&) = delete;
  command_handler& operator=(const command_handler&) = delete;

  // Thread: any; returns at once. False when `name` is no product command (the caller then
  // rejects with "Command {} not found"). Otherwise the call's reply is called exactly once,
  // later, and its progress listener any number of times before, both on a network thread: the
  // caller marshals them to wherever the page lives.
  bool handle(std::string_view name, std::string_view args_json, command_call call);

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace velmora
