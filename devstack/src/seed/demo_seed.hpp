#pragma once

#include "im/im_service.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

// The password of every demo account (docs/devstack.md lists the accounts).
inline constexpr std::string_view demo_password = "velmora-demo";

// Loads the demo users, friendships, groups and history. Call on an empty database only.
void seed_demo(stores& db, im_service& im);

}  // namespace velmora::devstack
