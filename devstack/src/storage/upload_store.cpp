/*
 * Records the metadata of uploads, looks one up by id and adds up the sizes per user.
 */
#include "storage/upload_store.hpp"

namespace velmora::devstack {

void upload_store::insert(const upload_record& u) {
  db_.prepare(
         "INSERT INTO uploads (id, user_id, name, media_type, size, created_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind(u.id, u.user_id, u.name, u.media_type, u.size, u.created_at)
      .run();
}

std::optional<upload_record> upload_store::find(const std::string& id) {
  auto query = db_.prepare(
      "SELECT id, user_id, name, media_type, size, created_at FROM uploads WHERE id = ?1");
  query.bind(id);
  if (!query.step()) return std::nullopt;
  // Filled by position, so the select list must keep the field order of upload_record.
  return upload_record{query.text(0), query.text(1),    query.text(2),
                       query.text(3), query.integer(4), query.integer(5)};
}

std::int64_t upload_store::total_size_of(const std::string& user_id) {
  // A sum over no rows is NULL; coalesce turns it into 0 for a user without uploads. An aggregate
  // without grouping yields exactly one row, so the step result needs no check.
  auto query = db_.prepare("SELECT coalesce(sum(size), 0) FROM uploads WHERE user_id = ?1");
  query.bind(user_id);
  query.step();
  return query.integer(0);
}

}  // namespace velmora::devstack
