#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "storage/message_store.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// Typed access to the members of a JSON request object; a missing or mistyped member is a
// failure with code 400 naming it.
class arguments {
 public:
  explicit arguments(const json& args) : args_(args) {}

  result<std::string> text(std::string_view name) const;
  result<std::optional<std::string>> optional_text(std::string_view name) const;
  result<std::int64_t> integer(std::string_view name) const;
  result<std::optional<std::int64_t>> optional_integer(std::string_view name) const;
  result<bool> boolean(std::string_view name) const;
  result<std::optional<bool>> optional_boolean(std::string_view name) const;
  result<std::vector<std::string>> text_list(std::string_view name, std::size_t max_size) const;
  result<const json*> object(std::string_view name) const;

  // `conversationType` (1 or 3) and `targetId`.
  result<std::pair<conversation_type, std::string>> target() const;
  // Both of the above, or neither (nothing); one without the other is refused.
  result<std::optional<std::pair<conversation_type, std::string>>> optional_target() const;

 private:
  const json* find(std::string_view name) const;
  const json& args_;
};

}  // namespace velmora::devstack
