/*
 * Turns a result row into a message_record by column position, so the indexes here and the list in
 * message_columns must change together.
 */
#include "storage/message_rows.hpp"

namespace velmora::devstack {

message_record read_message(const statement& row) {
  message_record m;
  m.id = row.integer(0);
  m.uid = row.text(1);
  m.type = static_cast<conversation_type>(row.integer(2));
  m.conversation_key = row.text(3);
  m.sender_id = row.text(4);
  m.target_id = row.text(5);
  m.message_type = row.text(6);
  m.content = row.text(7);
  m.sent_time = row.integer(8);
  // A NULL client_id stays absent, which keeps it apart from an empty string.
  if (!row.is_null(9)) m.client_id = row.text(9);
  m.is_counted = row.integer(10) != 0;
  m.is_recalled = row.integer(11) != 0;
  m.mentions_all = row.integer(12) != 0;
  m.mentioned_ids = row.text(13);
  m.is_system = row.integer(14) != 0;
  return m;
}

}  // namespace velmora::devstack
