// Users, the conversation profiles, the user's groups and friendships.
#include <charconv>

#include "business/business_codes.hpp"
#include "business/business_server.hpp"

namespace velmora::devstack {
namespace {

// Cap on the list posted to conversation_profiles: 1000 entries pass and 1001 are refused. The
// refusal text spells out the number, so the two must change together.
constexpr std::size_t max_conversations_per_call = 1000;

// Reads a non-negative whole number from the query string. A missing or empty parameter gives the
// fallback, while malformed text is an error.
result<std::int64_t> query_number(const business_request& request, const std::string& name,
                                  std::int64_t fallback) {
  auto found = request.query.find(name);
  if (found == request.query.end() || found->second.empty()) return fallback;
  std::int64_t value = 0;
  const auto& text = found->second;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "12x"
  // after 12 has been read. A number too large for 64 bits comes back as an error code, and "-1"
  // parses but fails the sign test.
  if (error != std::errc{} || end != text.data() + text.size() || value < 0) {
    return fail(business_code::bad_request, name + " must be a whole number of 0 or more");
  }
  return value;
}

route_result get_user(business_context& context, const std::string& id) {
  auto user = context.db.users.find(id);
  if (!user) return fail(business_code::not_found, "no such user");
  return business_reply{user_json(context, *user), std::nullopt};
}

// One profile per conversation the user may see; unknown or foreign targets are left out.
route_result conversation_profiles(business_context& context, const business_request& request) {
  auto body = json_body(request);
  if (!body) return std::unexpected(body.error());
  if (!body->is_array() || body->size() > max_conversations_per_call) {
    return fail(business_code::bad_request,
                "the body must be a list of at most 1000 conversations");
  }
  json profiles = json::array();
  for (const auto& item : *body) {
    // A malformed entry is skipped without failing the call. The contains tests must come before
    // the lookups, because item is const and indexing a const object by a missing key is undefined
    // in this JSON library.
    if (!item.is_object() || !item.contains("targetId") || !item["targetId"].is_string() ||
        !item.contains("conversationType") || !item["conversationType"].is_number()) {
      continue;
    }
    auto target_id = item["targetId"].get<std::string>();
    // Read as a double so that a fractional type such as 1.5 matches neither kind; reading it as
    // an int would cut it to 1 first.
    auto type = item["conversationType"].get<double>();
    if (type == static_cast<int>(conversation_type::private_chat)) {
      if (auto user = context.db.users.find(target_id)) {
        profiles.push_back(
            json{{"targetId", target_id},
                 {"name", user->nickname},
                 {"portraitUri", portrait_of(context, "user", user->id, user->portrait_uri)},
                 {"memberCount", 0}});
      }
    } else if (type == static_cast<int>(conversation_type::group)) {
      auto group = context.db.groups.find(target_id);
      if (group && context.db.groups.role_of(group->id, *request.user_id)) {
        profiles.push_back(
            json{{"targetId", target_id},
                 {"name", group->name},
                 {"portraitUri", portrait_of(context, "group", group->id, group->portrait_uri)},
                 {"memberCount", context.db.groups.member_count(group->id)}});
      }
    }
  }
  return business_reply{std::move(profiles), std::nullopt};
}

route_result favourite_groups(business_context& context, const business_request& request) {
  auto offset = query_number(request, "offset", 0);
  auto limit = query_number(request, "limit", 100);
  if (!offset) return std::unexpected(offset.error());
  if (!limit) return std::unexpected(limit.error());
  json list = json::array();
  // A limit above 65000 is lowered rather than refused, so limit=100000 asks for 65000 groups.
  // With no parameters the call asks for up to 100 from offset 0.
  for (const auto& group : context.db.groups.groups_of(*request.user_id, *offset,
                                                       std::min<std::int64_t>(*limit, 65000))) {
    list.push_back(
        json{{"id", group.id},
             {"name", group.name},
             {"portraitUri", portrait_of(context, "group", group.id, group.portrait_uri)},
             {"memberCount", context.db.groups.member_count(group.id)}});
  }
  return business_reply{json{{"list", std::move(list)}}, std::nullopt};
}

route_result all_friends(business_context& context, const business_request& request) {
  json friends = json::array();
  for (const auto& user : context.db.users.friends_of(*request.user_id)) {
    friends.push_back(json{{"user", user_json(context, user)}});
  }
  return business_reply{std::move(friends), std::nullopt};
}

}  // namespace

std::optional<route_result> route_directory(business_context& context, business_request& request) {
  const auto& path = request.path;
  bool is_get = request.http.method() == http::verb::get;
  if (path.size() == 2 && path[0] == "user") {
    if (path[1] == "conversation" && request.http.method() == http::verb::post) {
      return conversation_profiles(context, request);
    }
    if (path[1] == "favgroups" && is_get) return favourite_groups(context, request);
    // Tested after the fixed names, since it takes whatever stands in path[1] as a user id: GET
    // user/favgroups would otherwise look up a user called favgroups.
    if (is_get) return get_user(context, path[1]);
  }
  if (path.size() == 2 && path[0] == "friendship" && path[1] == "all" && is_get) {
    return all_friends(context, request);
  }
  if (path.size() == 3 && path[0] == "friendship" && path[1] == "is_friend" && is_get) {
    bool is_friend = context.db.users.are_friends(*request.user_id, path[2]);
    return business_reply{json{{"isFriend", is_friend}}, std::nullopt};
  }
  return std::nullopt;
}

}  // namespace velmora::devstack
