// Group records, member lists and membership changes with their group notices.
#include <algorithm>

#include "business/business_codes.hpp"
#include "business/business_server.hpp"
#include "common/arguments.hpp"
#include "common/clock.hpp"

namespace velmora::devstack {
namespace {

constexpr std::size_t max_members_per_call = 500;

// Reading a group's record or members is for its members only.
result<group_record> group_for_member(business_context& context, const std::string& group_id,
                                      const std::string& user_id, std::string_view refusal) {
  // An unknown group gives not_found, a non-member gives forbidden with the caller's wording. The
  // result is a copy, so its fields keep their values while a handler changes the group;
  // quit_group still reads creator_id from it after the removal.
  auto group = context.db.groups.find(group_id);
  if (!group) return fail(business_code::not_found, "no such group");
  if (!context.db.groups.role_of(group_id, user_id)) {
    return fail(business_code::forbidden, std::string(refusal));
  }
  return *group;
}

// Picks the first name that is not empty: display_name, then group_nickname, then the user's own
// nickname. A member with group_nickname "Bo" and no display_name is shown as Bo.
std::string display_name(const member_record& member, const user_record& user) {
  if (!member.display_name.empty()) return member.display_name;
  if (!member.group_nickname.empty()) return member.group_nickname;
  return user.nickname;
}

// Walks the group's member list to find one person, so a handler that needs several names reads
// the list once per name. A user without a member row falls back to the plain nickname, and an
// unknown user to the id.
std::string display_name_in(business_context& context, const std::string& group_id,
                            const std::string& user_id) {
  auto user = context.db.users.find(user_id);
  if (!user) return user_id;
  for (const auto& member : context.db.groups.members(group_id)) {
    if (member.user_id == user_id) return display_name(member, *user);
  }
  return user->nickname;
}

// A group notice ("ST:GrpNtf") from the operator to the members, plus `also_notify`.
void send_notice(business_context& context, const std::string& group_id,
                 const std::string& operator_id, std::string_view operation,
                 const std::vector<std::string>& target_ids,
                 const std::vector<std::string>& target_names,
                 const std::vector<std::string>& also_notify) {
  auto operator_user = context.db.users.find(operator_id);
  json content{{"operation", operation},
               {"data",
                {{"operatorNickname", operator_user ? operator_user->nickname : operator_id},
                 {"targetUserIds", target_ids},
                 {"targetUserDisplayNames", target_names}}}};
  outgoing_message notice{conversation_type::group,
                          group_id,
                          "ST:GrpNtf",
                          std::move(content),
                          std::nullopt,
                          true,
                          false};
  context.im.messages().send_notice(operator_id, notice, also_notify);
}

// A change request as read_change leaves it: member_ids is sorted and free of duplicates, or empty
// when the handler did not ask for members.
struct membership_change {
  std::string group_id;
  std::vector<std::string> member_ids;
};

result<membership_change> read_change(const business_request& request, bool needs_members) {
  auto body = json_object_body(request);
  if (!body) return std::unexpected(body.error());
  arguments args(*body);
  auto group_id = args.text("groupId");
  if (!group_id) return std::unexpected(group_id.error());
  membership_change change{*group_id, {}};
  if (needs_members) {
    auto ids = args.text_list("memberIds", max_members_per_call);
    if (!ids) return std::unexpected(ids.error());
    if (ids->empty()) return fail(business_code::bad_request, "memberIds is empty");
    // unique drops only neighbouring equals, so the ids are sorted first: b, a, b becomes a, b, b
    // and then a, b. Without this, an id sent twice to kick_members would appear twice in the
    // notice and be removed twice.
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    change.member_ids = std::move(*ids);
  }
  return change;
}

route_result get_group(business_context& context, const business_request& request,
                       const std::string& group_id) {
  auto group = group_for_member(context, group_id, *request.user_id, "不是该群成员");
  if (!group) return std::unexpected(group.error());
  return business_reply{
      json{{"id", group->id},
           {"name", group->name},
           {"portraitUri", portrait_of(context, "group", group->id, group->portrait_uri)},
           {"memberCount", context.db.groups.member_count(group->id)},
           {"creatorId", group->creator_id},
           {"isMute", group->is_mute ? 1 : 0}},
      std::nullopt};
}

route_result get_members(business_context& context, const business_request& request,
                         const std::string& group_id) {
  auto group =
      group_for_member(context, group_id, *request.user_id, "只有群成员才能获取群成员信息");
  if (!group) return std::unexpected(group.error());
  json members = json::array();
  for (const auto& member : context.db.groups.members(group_id)) {
    auto user = context.db.users.find(member.user_id);
    // A member whose user record cannot be found is left out, so the list can be shorter than the
    // memberCount that get_group reports.
    if (!user) continue;
    members.push_back(json{{"user", user_json(context, *user)},
                           {"groupNickname", member.group_nickname},
                           {"displayName", display_name(member, *user)},
                           {"role", static_cast<int>(member.role)}});
  }
  return business_reply{std::move(members), std::nullopt};
}

route_result add_members(business_context& context, const business_request& request) {
  auto change = read_change(request, true);
  if (!change) return std::unexpected(change.error());
  const auto& me = *request.user_id;
  auto group = group_for_member(context, change->group_id, me, "不是该群成员");
  if (!group) return std::unexpected(group.error());
  std::vector<std::string> added;
  std::vector<std::string> names;
  // The friendship test covers the whole list before the first add, so one stranger refuses the
  // request with the group unchanged: for friends a and b and a stranger c, nobody is added.
  for (const auto& id : change->member_ids) {
    if (!context.db.users.are_friends(me, id)) {
      return fail(business_code::forbidden, "只能添加好友入群: " + id);
    }
  }
  for (const auto& id : change->member_ids) {
    // People already in the group are passed over and stay out of added. Repeating a request
    // therefore returns an empty addedUserIds, and the check after the loop sends no notice.
    if (context.db.groups.role_of(group->id, id)) continue;
    context.db.groups.add_member(group->id, member_record{id, group_role::member, "", ""},
                                 now_ms());
    added.push_back(id);
    names.push_back(display_name_in(context, group->id, id));
  }
  if (!added.empty()) send_notice(context, group->id, me, "Add", added, names, {});
  return business_reply{json{{"groupId", group->id},
                             {"addedUserIds", added},
                             {"memberCount", context.db.groups.member_count(group->id)}},
                        std::nullopt};
}

route_result kick_members(business_context& context, const business_request& request) {
  auto change = read_change(request, true);
  if (!change) return std::unexpected(change.error());
  const auto& me = *request.user_id;
  auto group = group_for_member(context, change->group_id, me, "不是该群成员");
  if (!group) return std::unexpected(group.error());
  auto my_role = context.db.groups.role_of(group->id, me);
  // my_role is an optional, and an empty one equals neither role, so a caller without a role is
  // refused here as well.
  if (my_role != group_role::owner && my_role != group_role::administrator) {
    return fail(business_code::forbidden, "只有群主或管理员可以踢人");
  }
  std::vector<std::string> names;
  // Checks the full list and collects the names before anything is removed. A single bad id
  // refuses the whole kick, and after the removal display_name_in could no longer find the names
  // used inside the group.
  for (const auto& id : change->member_ids) {
    auto role = context.db.groups.role_of(group->id, id);
    if (!role) return fail(business_code::bad_request, "not a member of the group: " + id);
    // The owner test comes before the self test, so an owner who lists their own id gets the owner
    // refusal, while an administrator who does so is told to quit.
    if (*role == group_role::owner) return fail(business_code::forbidden, "不能踢出群主");
    if (id == me) return fail(business_code::bad_request, "quit the group instead");
    names.push_back(display_name_in(context, group->id, id));
  }
  {
    // One transaction covers the removals, and it is committed before the notice is sent, so
    // members are told of a change that has already taken effect.
    transaction tx(context.db.db);
    for (const auto& id : change->member_ids) context.db.groups.remove_member(group->id, id);
    tx.commit();
  }
  // The kicked users receive the notice too: it is how their clients learn of the kick.
  send_notice(context, group->id, me, "Kicked", change->member_ids, names, change->member_ids);
  return business_reply{
      json{{"groupId", group->id}, {"memberCount", context.db.groups.member_count(group->id)}},
      std::nullopt};
}

route_result quit_group(business_context& context, const business_request& request) {
  auto change = read_change(request, false);
  if (!change) return std::unexpected(change.error());
  const auto& me = *request.user_id;
  auto group = group_for_member(context, change->group_id, me, "不是该群成员");
  if (!group) return std::unexpected(group.error());
  // Taken before the removal, because afterwards the member row that holds the name used in the
  // group is gone.
  auto name = display_name_in(context, group->id, me);
  {
    transaction tx(context.db.db);
    context.db.groups.remove_member(group->id, me);
    // An owner who leaves hands the group to the next member (administrators first).
    if (group->creator_id == me) {
      // Read after the removal, so the leaver cannot be chosen as successor. The role and the
      // creator field are set together so that both name the same person. When the last member
      // leaves, the list is empty and no successor is set.
      auto remaining = context.db.groups.member_ids(group->id);
      if (!remaining.empty()) {
        context.db.groups.set_role(group->id, remaining.front(), group_role::owner);
        context.db.groups.set_creator(group->id, remaining.front());
      }
    }
    tx.commit();
  }
  // The leaver is no longer a member by now, so their id is passed as also_notify to include them.
  send_notice(context, group->id, me, "Quit", {me}, {name}, {me});
  return business_reply{json{{"groupId", group->id}}, std::nullopt};
}

}  // namespace

// Returns nullopt when no group route fits the path and method. A GET takes path[1] as a group id,
// so GET group/add looks up a group named add, while POST group/add adds members. The handlers
// dereference request.user_id untested, so it must be set before this call.
std::optional<route_result> route_groups(business_context& context, business_request& request) {
  const auto& path = request.path;
  if (path.empty() || path[0] != "group") return std::nullopt;
  bool is_get = request.http.method() == http::verb::get;
  bool is_post = request.http.method() == http::verb::post;
  if (path.size() == 2 && is_post) {
    if (path[1] == "add") return add_members(context, request);
    if (path[1] == "kick") return kick_members(context, request);
    if (path[1] == "quit") return quit_group(context, request);
  }
  if (path.size() == 2 && is_get) return get_group(context, request, path[1]);
  if (path.size() == 3 && path[2] == "members" && is_get) {
    return get_members(context, request, path[1]);
  }
  return std::nullopt;
}

}  // namespace velmora::devstack
