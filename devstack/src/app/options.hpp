#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/devstack.hpp"
#include "common/result.hpp"

namespace velmora::devstack {

inline constexpr std::string_view usage =
    "usage: velmora-devstack --data DIR [--business-port N] [--file-port N] [--im-port N]\n"
    "                        [--seed demo] [--app-key KEY]\n";

// Reads the command line (without the program name). Fails with a message for the user.
result<devstack_options> parse_options(const std::vector<std::string_view>& arguments,
                                       std::string default_app_key);

}  // namespace velmora::devstack
