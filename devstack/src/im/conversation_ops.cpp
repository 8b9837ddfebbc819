/*
 * Reads and changes one user's view of their conversations and returns the results as JSON. The
 * setters and `clear_unread` hand a small edit to `update`, which checks access, saves the state
 * and records an event for the user's log; `remove` does its own saving and recording. Each change
 * saves state and event in one transaction and flushes the delivery only after the commit. `sync`
 * reads the logged events back, while `list` and `get` build their records from the current state.
 */
#include "im/conversation_ops.hpp"

#include <algorithm>

#include "common/clock.hpp"
#include "im/conversation_view.hpp"

namespace velmora::devstack {

result<json> conversation_ops::list(const std::string& user_id, std::int64_t count,
                                    std::optional<std::int64_t> before) {
  // Paging happens in memory: a record is built for each listed conversation, because the time
  // used for filtering and sorting is worked out by `conversation_json`.
  std::vector<json> records;
  for (const auto& state : db_.conversations.listed(user_id)) {
    auto record = conversation_json(db_, user_id, state.type, state.target_id);
    // A later page holds unpinned conversations older than `before`; pinned ones lead the
    // first page.
    if (before && (state.is_top || record["operationTime"].get<std::int64_t>() >= *before)) {
      continue;
    }
    records.push_back(std::move(record));
  }
  // Pinned conversations come first, then the most recent; the stable sort keeps equal ones in the
  // order the store gave them.
  std::stable_sort(records.begin(), records.end(), [](const json& a, const json& b) {
    bool a_top = a["isTop"].get<bool>();
    bool b_top = b["isTop"].get<bool>();
    if (a_top != b_top) return a_top;
    return a["operationTime"].get<std::int64_t>() > b["operationTime"].get<std::int64_t>();
  });
  // Must be tested before the cut: with a count of 20 and 21 records, one is dropped and `hasMore`
  // is true.
  bool has_more = static_cast<std::int64_t>(records.size()) > count;
  if (has_more) records.resize(static_cast<std::size_t>(count));
  return json{{"conversations", std::move(records)}, {"hasMore", has_more}};
}

result<json> conversation_ops::get(const std::string& user_id, conversation_type type,
                                   const std::string& target_id) {
  if (auto allowed = check_target(db_, user_id, type, target_id); !allowed) {
    return std::unexpected(allowed.error());
  }
  return json{{"conversation", conversation_json(db_, user_id, type, target_id)}};
}

template <class Change>
result<json> conversation_ops::update(const std::string& user_id, conversation_type type,
                                      const std::string& target_id, Change change) {
  if (auto allowed = check_target(db_, user_id, type, target_id); !allowed) {
    return std::unexpected(allowed.error());
  }
  // Without a saved state the edit starts from one with its flags off, read mark 0 and the current
  // time as creation time.
  auto state =
      db_.conversations.find(user_id, type, target_id)
          .value_or(conversation_state{user_id, type, target_id, false, false, false, 0, now_ms()});
  change(state);
  transaction tx(db_.db);
  db_.conversations.save(state);
  // Built after the save and inside the transaction, so the event and the answer both show the
  // edited state.
  auto record = conversation_json(db_, user_id, type, target_id);
  out_.record(user_id, json{{"type", "conversation"}, {"conversation", record}});
  tx.commit();
  // Comes after the commit, so an exception while saving, recording or committing means this flush
  // is not reached.
  out_.flush();
  return json{{"conversation", std::move(record)}};
}

result<json> conversation_ops::clear_unread(const std::string& user_id, conversation_type type,
                                            const std::string& target_id,
                                            std::optional<std::int64_t> up_to) {
  auto key = conversation_key_of(type, user_id, target_id);
  // The mark is a message id, so a given time is first translated into the newest message sent by
  // then.
  auto mark =
      up_to ? db_.messages.newest_id_sent_by(type, key, *up_to) : db_.messages.newest_id(type, key);
  return update(user_id, type, target_id, [&](conversation_state& state) {
    // With a stored mark of 40 and a found mark of 35 the state keeps 40, so a late request for an
    // earlier time does not make read messages unread again.
    state.read_message_id = std::max(state.read_message_id, mark);
  });
}

result<json> conversation_ops::set_top(const std::string& user_id, conversation_type type,
                                       const std::string& target_id, bool is_top) {
  return update(user_id, type, target_id,
                [&](conversation_state& state) { state.is_top = is_top; });
}

result<json> conversation_ops::set_do_not_disturb(const std::string& user_id,
                                                  conversation_type type,
                                                  const std::string& target_id,
                                                  bool is_do_not_disturb) {
  return update(user_id, type, target_id,
                [&](conversation_state& state) { state.is_do_not_disturb = is_do_not_disturb; });
}

result<json> conversation_ops::remove(const std::string& user_id, conversation_type type,
                                      const std::string& target_id) {
  // Removing needs no membership: a kicked user must still be able to drop the group.
  auto state = db_.conversations.find(user_id, type, target_id);
  transaction tx(db_.db);
  // The state is only unlisted, not deleted, so its pin, do-not-disturb setting and read mark are
  // kept. The event is recorded even when there was no state to change.
  if (state) {
    state->is_listed = false;
    db_.conversations.save(*state);
  }
  out_.record(user_id, json{{"type", "remove"},
                            {"conversationType", static_cast<int>(type)},
                            {"targetId", target_id}});
  tx.commit();
  out_.flush();
  return json::object();
}

result<json> conversation_ops::sync(const std::string& user_id, std::int64_t since,
                                    std::int64_t limit) {
  // Asks for one event more than wanted to learn whether others remain: with a limit of 100, a
  // 101st is dropped from the end and reported through `more`.
  auto events = db_.events.since(user_id, since, limit + 1);
  bool has_more = static_cast<std::int64_t>(events.size()) > limit;
  if (has_more) events.pop_back();
  json list = json::array();
  for (const auto& event : events) {
    // An event that is not valid JSON is skipped instead of throwing. `more` was settled before
    // this, so the list can be shorter than the limit while `more` is true.
    auto parsed = json::parse(event.body, nullptr, false);
    if (!parsed.is_discarded()) list.push_back(std::move(parsed));
  }
  return json{{"events", std::move(list)}, {"more", has_more}, {"seq", out_.current_seq(user_id)}};
}

}  // namespace velmora::devstack
