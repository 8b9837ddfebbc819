/*
 * Keeps groups and their members, and keeps the membership spans in step with the member list.
 * Adding a member opens a span at the newest event in the log and removing one closes it there, so
 * a group event reaches those who were members when it was appended. Both methods run two
 * statements without opening a transaction, so the two take effect as one only inside a
 * transaction the caller holds.
 */
#include "storage/group_store.hpp"

namespace velmora::devstack {
namespace {

// Columns are read by position, so find and groups_of must both select id, name, portrait_uri,
// creator_id and is_mute in this order.
group_record read_group(const statement& row) {
  return group_record{row.text(0), row.text(1), row.text(2), row.text(3), row.integer(4) != 0};
}

// Owner, administrators, ordinary members.
constexpr std::string_view member_order =
    " ORDER BY CASE role WHEN 0 THEN 0 WHEN 2 THEN 1 ELSE 2 END, joined_at, user_id";

}  // namespace

std::optional<group_record> group_store::find(const std::string& id) {
  auto query =
      db_.prepare("SELECT id, name, portrait_uri, creator_id, is_mute FROM groups WHERE id = ?1");
  query.bind(id);
  if (!query.step()) return std::nullopt;
  return read_group(query);
}

void group_store::insert(const group_record& group) {
  db_.prepare(
         "INSERT INTO groups (id, name, portrait_uri, creator_id, is_mute) "
         "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(group.id, group.name, group.portrait_uri, group.creator_id, group.is_mute)
      .run();
}

// Changes only the group's row: the roles in group_members stay as they are and change through
// set_role.
void group_store::set_creator(const std::string& group_id, const std::string& user_id) {
  db_.prepare("UPDATE groups SET creator_id = ?2 WHERE id = ?1").bind(group_id, user_id).run();
}

std::vector<member_record> group_store::members(const std::string& group_id) {
  auto query = db_.prepare(
      "SELECT user_id, role, group_nickname, display_name FROM group_members "
      "WHERE group_id = ?1" +
      std::string(member_order));
  query.bind(group_id);
  std::vector<member_record> members;
  while (query.step()) {
    members.push_back(member_record{query.text(0), static_cast<group_role>(query.integer(1)),
                                    query.text(2), query.text(3)});
  }
  return members;
}

std::vector<std::string> group_store::member_ids(const std::string& group_id) {
  auto query = db_.prepare("SELECT user_id FROM group_members WHERE group_id = ?1" +
                           std::string(member_order));
  query.bind(group_id);
  std::vector<std::string> ids;
  while (query.step()) ids.push_back(query.text(0));
  return ids;
}

std::optional<group_role> group_store::role_of(const std::string& group_id,
                                               const std::string& user_id) {
  auto query = db_.prepare("SELECT role FROM group_members WHERE group_id = ?1 AND user_id = ?2");
  query.bind(group_id, user_id);
  if (!query.step()) return std::nullopt;
  return static_cast<group_role>(query.integer(0));
}

std::int64_t group_store::member_count(const std::string& group_id) {
  auto query = db_.prepare("SELECT count(*) FROM group_members WHERE group_id = ?1");
  query.bind(group_id);
  // An aggregate without GROUP BY gives one row even when nothing matches, so an unknown group
  // counts 0.
  query.step();
  return query.integer(0);
}

void group_store::add_member(const std::string& group_id, const member_record& member,
                             std::int64_t at) {
  db_.prepare(
         "INSERT OR IGNORE INTO group_members "
         "(group_id, user_id, role, group_nickname, display_name, joined_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind(group_id, member.user_id, static_cast<int>(member.role), member.group_nickname,
            member.display_name, at)
      .run();
  // No row was inserted, so the user is already a member and keeps the stored role, names and
  // joined_at. A second open span would cover the same events twice.
  if (db_.changes() == 0) return;
  // The new member receives the group's events from here on.
  db_.prepare(
         "INSERT INTO membership_spans (group_id, user_id, after_gid) "
         "VALUES (?1, ?2, (SELECT coalesce(max(gid), 0) FROM log_events))")
      .bind(group_id, member.user_id)
      .run();
}

void group_store::set_role(const std::string& group_id, const std::string& user_id,
                           group_role role) {
  db_.prepare("UPDATE group_members SET role = ?3 WHERE group_id = ?1 AND user_id = ?2")
      .bind(group_id, user_id, static_cast<int>(role))
      .run();
}

void group_store::remove_member(const std::string& group_id, const std::string& user_id) {
  db_.prepare("DELETE FROM group_members WHERE group_id = ?1 AND user_id = ?2")
      .bind(group_id, user_id)
      .run();
  // The span is closed, not deleted, so the events it holds still reach the former member. Someone
  // added at gid 40 and removed at 55 keeps events 41 to 55, so an event they must still see is
  // appended before this call. Joining again opens a new span.
  db_.prepare(
         "UPDATE membership_spans SET until_gid = (SELECT coalesce(max(gid), 0) FROM log_events) "
         "WHERE group_id = ?1 AND user_id = ?2 AND until_gid IS NULL")
      .bind(group_id, user_id)
      .run();
}

std::vector<group_record> group_store::groups_of(const std::string& user_id, std::int64_t offset,
                                                 std::int64_t limit) {
  // The numbered parameters let LIMIT ?3 OFFSET ?2 fit the bind order offset, limit. The g.id
  // tie-break gives groups joined at the same time a fixed order, so pages of an unchanged list
  // neither repeat nor skip one.
  auto query = db_.prepare(
      "SELECT g.id, g.name, g.portrait_uri, g.creator_id, g.is_mute FROM group_members m "
      "JOIN groups g ON g.id = m.group_id WHERE m.user_id = ?1 ORDER BY m.joined_at, g.id "
      "LIMIT ?3 OFFSET ?2");
  query.bind(user_id, offset, limit);
  std::vector<group_record> groups;
  while (query.step()) groups.push_back(read_group(query));
  return groups;
}

}  // namespace velmora::devstack
