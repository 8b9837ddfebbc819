#pragma once

#include "network/command_steps.hpp"
#include "network/records.hpp"

namespace velmora::network {

// The generic request command. Thread: the network thread. `reply` is called exactly once,
// on the network thread; every failure after the argument was read is inside the reply.
void api_request(const ApiRequest& request, command_context context, reply_sink reply);

}  // namespace velmora::network
