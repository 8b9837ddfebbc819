#pragma once

namespace velmora::devstack {

// Raises this process's soft limit on open descriptors to its hard limit, so that many clients
// (each a socket) do not run the services out of descriptors early. Returns the soft limit now
// in force.
long raise_descriptor_limit();

}  // namespace velmora::devstack
