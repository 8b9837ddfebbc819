/*
 * Reads members of a JSON object as typed values, turning a missing or mistyped one into a failure
 * that names it. The optional readers do the type checks, and the required text, integer and
 * boolean readers call them and then refuse an absent value. That gives three outcomes to keep
 * apart: a failure, a success holding nothing, and a success holding a value.
 */
#include "common/arguments.hpp"

namespace velmora::devstack {
namespace {

// Both the business envelope and the IM protocol use 400 for a bad argument.
constexpr int bad_argument = 400;

std::unexpected<failure> bad(std::string_view name, std::string_view expected) {
  return fail(bad_argument, "argument " + std::string(name) + " must be " + std::string(expected));
}

// Ids are short and plain; anything else cannot name a stored user or group.
constexpr std::size_t max_id_length = 128;

}  // namespace

const json* arguments::find(std::string_view name) const {
  auto found = args_.find(name);
  // An explicit null counts as absent, so an optional reader accepts it and a required one refuses
  // it.
  if (found == args_.end() || found->is_null()) return nullptr;
  return &*found;
}

result<std::string> arguments::text(std::string_view name) const {
  auto value = optional_text(name);
  if (!value) return std::unexpected(value.error());
  if (!*value) return bad(name, "a string");
  // The value is a local copy, so moving out of it leaves the JSON unchanged.
  return std::move(**value);
}

result<std::optional<std::string>> arguments::optional_text(std::string_view name) const {
  const json* value = find(name);
  if (!value) return std::optional<std::string>{};
  if (!value->is_string()) return bad(name, "a string");
  return std::optional<std::string>{value->get<std::string>()};
}

result<std::int64_t> arguments::integer(std::string_view name) const {
  auto value = optional_integer(name);
  if (!value) return std::unexpected(value.error());
  if (!*value) return bad(name, "a number");
  return **value;
}

result<std::optional<std::int64_t>> arguments::optional_integer(std::string_view name) const {
  const json* value = find(name);
  if (!value) return std::optional<std::int64_t>{};
  if (value->is_number_integer()) return std::optional<std::int64_t>{value->get<std::int64_t>()};
  if (value->is_number_float()) {
    double number = value->get<double>();
    // The range test must come before the cast, since converting a double outside the 64-bit range
    // is undefined; NaN fails it too. Within 9.0e15, just under 2^53, a double holds every whole
    // number exactly. So 3.0 is accepted as 3, while 3.5 truncates to 3, no longer matches and is
    // refused.
    if (number >= -9.0e15 && number <= 9.0e15 &&
        number == static_cast<double>(static_cast<std::int64_t>(number))) {
      return std::optional<std::int64_t>{static_cast<std::int64_t>(number)};
    }
  }
  return bad(name, "a whole number");
}

result<bool> arguments::boolean(std::string_view name) const {
  auto value = optional_boolean(name);
  if (!value) return std::unexpected(value.error());
  if (!*value) return bad(name, "true or false");
  return **value;
}

result<std::optional<bool>> arguments::optional_boolean(std::string_view name) const {
  const json* value = find(name);
  if (!value) return std::optional<bool>{};
  if (!value->is_boolean()) return bad(name, "true or false");
  return std::optional<bool>{value->get<bool>()};
}

result<std::vector<std::string>> arguments::text_list(std::string_view name,
                                                      std::size_t max_size) const {
  const json* value = find(name);
  // The size is checked before anything is copied. An empty list is accepted, but a missing one is
  // not.
  if (!value || !value->is_array() || value->size() > max_size) {
    return bad(name, "a list of at most " + std::to_string(max_size) + " strings");
  }
  std::vector<std::string> items;
  for (const auto& item : *value) {
    if (!item.is_string()) return bad(name, "a list of strings");
    items.push_back(item.get<std::string>());
  }
  return items;
}

result<const json*> arguments::object(std::string_view name) const {
  const json* value = find(name);
  if (!value || !value->is_object()) return bad(name, "an object");
  // Points into the JSON this reader refers to, so it must not be used after that JSON is changed
  // or destroyed.
  return value;
}

result<std::pair<conversation_type, std::string>> arguments::target() const {
  auto type = integer("conversationType");
  if (!type) return std::unexpected(type.error());
  // Checked while still an integer, so that the cast at the end yields only these two enum values.
  if (*type != static_cast<int>(conversation_type::private_chat) &&
      *type != static_cast<int>(conversation_type::group)) {
    return bad("conversationType", "1 (private) or 3 (group)");
  }
  auto target_id = text("targetId");
  if (!target_id) return std::unexpected(target_id.error());
  // The length is counted in bytes, and exactly 128 is still accepted.
  if (target_id->empty() || target_id->size() > max_id_length) {
    return bad("targetId", "a non-empty id");
  }
  return std::pair{static_cast<conversation_type>(*type), std::move(*target_id)};
}

result<std::optional<std::pair<conversation_type, std::string>>> arguments::optional_target()
    const {
  // Only when both are absent or null is there no target. If just one is given, target() fails on
  // the other and names it.
  if (!find("conversationType") && !find("targetId")) return std::nullopt;
  return target();
}

}  // namespace velmora::devstack
