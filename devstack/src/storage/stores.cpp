/*
 * Opens the database file and applies the schema before callers can use a view.
 */
#include "storage/stores.hpp"

#include "storage/schema.hpp"

namespace velmora::devstack {

stores::stores(const std::filesystem::path& file) : db(file) { apply_schema(db); }

}  // namespace velmora::devstack
