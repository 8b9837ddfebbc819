/*
 * Turns the command line into options, one name and value pair at a time, and stops at the first
 * error. Failures carry code 2 and a message that names the option. A repeated option overwrites
 * the earlier value.
 */
#include "app/options.hpp"

#include <charconv>

namespace velmora::devstack {
namespace {

// Parses into an unsigned int, wider than a port, so that 65536 is seen as too large and does not
// wrap to 0. Requiring the parse to end at the end of the text refuses "80a"; empty text and "-1"
// fail in `from_chars` itself.
result<unsigned short> parse_port(std::string_view name, std::string_view text) {
  unsigned int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size() || port > 65535) {
    return fail(2, std::string(name) + " needs a port number from 0 to 65535");
  }
  return static_cast<unsigned short>(port);
}

}  // namespace

result<devstack_options> parse_options(const std::vector<std::string_view>& arguments,
                                       std::string default_app_key) {
  devstack_options options;
  options.app_key = std::move(default_app_key);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    auto name = arguments[i];
    // Every option takes a value, so this check covers them all and makes the `++i` below safe. It
    // comes before the name is looked at, so an unknown name in last place is also told that it
    // needs a value.
    if (i + 1 >= arguments.size()) return fail(2, std::string(name) + " needs a value");
    auto value = arguments[++i];
    if (name == "--data") {
      options.data_dir = std::string(value);
    } else if (name == "--business-port" || name == "--file-port" || name == "--im-port") {
      auto port = parse_port(name, value);
      if (!port) return std::unexpected(port.error());
      auto& target = name == "--business-port" ? options.business_port
                     : name == "--file-port"   ? options.file_port
                                               : options.im_port;
      target = *port;
    } else if (name == "--seed") {
      if (value != "demo") return fail(2, "--seed takes only demo");
      options.is_seeding_demo = true;
    } else if (name == "--app-key") {
      if (value.empty()) return fail(2, "--app-key needs a key");
      options.app_key = std::string(value);
    } else {
      return fail(2, "unknown option " + std::string(name));
    }
  }
  // Checked after the loop because `--data` may stand anywhere; an empty value counts as missing
  // too.
  if (options.data_dir.empty()) return fail(2, "--data DIR is required");
  return options;
}

}  // namespace velmora::devstack
