#pragma once

#include "network/command_steps.hpp"
#include "network/records.hpp"

namespace velmora::network {

// The phone sign-in command: posts the credentials to the business server's login endpoint.
// Thread: the network thread. `reply` is called exactly once, on the network thread.
void login_api(const LoginRequest& request, command_context context, reply_sink reply);

}  // namespace velmora::network
