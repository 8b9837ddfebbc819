#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/database.hpp"

namespace velmora::devstack {

struct upload_record {
  std::string id;  // random hex; also the stored file's name
  std::string user_id;
  std::string name;
  std::string media_type;
  std::int64_t size = 0;
  std::int64_t created_at = 0;
};

class upload_store {
 public:
  explicit upload_store(database& db) : db_(db) {}
  void insert(const upload_record& upload);
  std::optional<upload_record> find(const std::string& id);
  // The bytes of all the user's stored uploads.
  std::int64_t total_size_of(const std::string& user_id);

 private:
  database& db_;
};

}  // namespace velmora::devstack
