#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class logger;

// The settled outcome of one command call: JSON text of the reply when resolved,
// the error text when rejected.
struct command_outcome {
  bool is_resolved = false;
  std::string payload;
};

using command_reply = std::function<void(command_outcome)>;

// The native end of the command bridge: knows the product's commands and runs them
// off the calling thread. Owns the network runtime; destroying it abandons calls in flight.
class command_handler {
 public:
  explicit command_handler(logger& log);
  ~command_handler();
  command_handler(const command_handler&) = delete;
  command_handler& operator=(const command_handler&) = delete;

  // Thread: any; returns at once. False when `name` is no product command (the caller then
  // rejects with "Command {} not found"). Otherwise `reply` is called exactly once, later,
  // on a network thread: the caller marshals it to wherever the page lives.
  bool handle(std::string_view name, std::string_view args_json, command_reply reply);

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace velmora
