#pragma once

#include <cstdint>
#include <string>

#include "storage/stores.hpp"

namespace velmora::devstack {

// The made-up conversations of the client's demonstration screens: one user per screen that
// talks to one person (no phone or e-mail, so nobody signs in as them) and the demo group
// with every demo account as a member. Messages sent from those screens are then delivered
// like any others. Runs inside the demo seed's transaction.
void seed_demo_targets(stores& db, const std::string& password_hash, std::int64_t now);

}  // namespace velmora::devstack
