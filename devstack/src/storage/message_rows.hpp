#pragma once

#include <string>
#include <string_view>

#include "storage/database.hpp"
#include "storage/message_store.hpp"

namespace velmora::devstack {

// The columns of `messages` that make a message_record, in the order read_message reads them.
inline constexpr std::string_view message_columns =
    "messages.id, messages.uid, messages.conversation_type, messages.conversation_key, "
    "messages.sender_id, messages.target_id, messages.message_type, messages.content, "
    "messages.sent_time, messages.client_id, messages.is_counted, messages.is_recalled, "
    "messages.mentions_all, messages.mentioned_ids, messages.is_system";

// A row selected with message_columns first.
message_record read_message(const statement& row);

}  // namespace velmora::devstack
