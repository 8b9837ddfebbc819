/*
 * Bundles one database with the stores that work on it, so that they share a single handle.
 */
#pragma once

#include <filesystem>

#include "storage/conversation_store.hpp"
#include "storage/database.hpp"
#include "storage/event_store.hpp"
#include "storage/group_store.hpp"
#include "storage/message_search.hpp"
#include "storage/message_store.hpp"
#include "storage/session_store.hpp"
#include "storage/upload_store.hpp"
#include "storage/user_store.hpp"

namespace velmora::devstack {

// The database of one devstack instance with a view per table group.
struct stores {
  explicit stores(const std::filesystem::path& file);

  // Must stay the first member: members are built in order and destroyed in reverse, so the views'
  // references to it stay valid.
  database db;
  user_store users{db};
  session_store sessions{db};
  group_store groups{db};
  message_store messages{db};
  message_search search{db};
  conversation_store conversations{db};
  event_store events{db};
  upload_store uploads{db};
};

}  // namespace velmora::devstack
