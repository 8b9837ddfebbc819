// velmora-invoke NAME 'ARGS-JSON': runs one command through the bridge's handler, as the page
// would. Prints the reply JSON and exits 0 when resolved, prints the rejection text and exits 3
// when rejected; the command's log lines go to stderr.
#include <exception>
#include <future>
#include <iostream>
#include <string>

#include "lib/command_handler.hpp"
#include "lib/logger.hpp"

namespace {

constexpr int exit_rejected = 3;
constexpr int exit_usage = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmora-invoke NAME 'ARGS-JSON'\n";
    return exit_usage;
  }
  try {
    const std::string name = argv[1];
    std::promise<velmora::command_outcome> settled;
    std::future<velmora::command_outcome> outcome = settled.get_future();
    {
      velmora::logger log(std::cerr);
      velmora::command_handler handler(log);
      const bool is_taken = handler.handle(
          name, argv[2],
          [&settled](velmora::command_outcome done) { settled.set_value(std::move(done)); });
      if (!is_taken) settled.set_value({false, "Command " + name + " not found"});
      outcome.wait();
    }  // the handler stops and the log is written out before the reply is printed
    const velmora::command_outcome result = outcome.get();
    std::cout << result.payload << '\n';
    return result.is_resolved ? 0 : exit_rejected;
  } catch (const std::exception& error) {
    std::cerr << "velmora-invoke: " << error.what() << '\n';
    return 1;
  }
}
