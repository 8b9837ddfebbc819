// velmora-devstack: the business server, file server and IM service on loopback.
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/descriptor_limit.hpp"
#include "app/devstack.hpp"
#include "app/options.hpp"

// Runs the services until SIGINT or SIGTERM stops them. It exits with 0 after a stop, 2 for bad
// options (with the usage text) and 1 when starting or running throws.
int main(int argc, char** argv) {
  using namespace velmora::devstack;
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  auto options = parse_options(arguments, VELMORA_DEFAULT_IM_APP_KEY);
  if (!options) {
    std::fprintf(stderr, "%s\n%.*s", options.error().message.c_str(),
                 static_cast<int>(usage.size()), usage.data());
    return 2;
  }
  raise_descriptor_limit();
  try {
    devstack services(std::move(*options));
    // Declared after the services, so it is destroyed before the io_context it uses.
    asio::signal_set signals(services.io_context(), SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code& error, int) {
      // An error means the wait was cancelled, not that a signal came.
      if (!error) services.stop();
    });
    services.run();
    std::puts("velmora-devstack stopped");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmora-devstack: %s\n", error.what());
    return 1;
  }
}
