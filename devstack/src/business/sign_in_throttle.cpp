/*
 * Keeps failure times and counts of running checks in separate tables, one pair keyed by account
 * and one by client, and weighs both pairs to decide whether an attempt must wait. Asking through
 * wait_ms reserves nothing, so a running_check has to exist before the next attempt is judged, and
 * the outcome is then reported through record_failure or record_success. An empty account leaves
 * the account tables untouched.
 */
#include "business/sign_in_throttle.hpp"

#include <algorithm>
#include <utility>

namespace velmora::devstack {
namespace {

// Beyond this many tracked keys, keys whose failures have all aged out are forgotten, so a
// flood of made-up accounts cannot grow the tables without end.
constexpr std::size_t prune_threshold = 10'000;

// Stops at the first newer time, so the times must be in ascending order. A failure exactly one
// window old is dropped, which is why an attempt made right at the end of the reported wait is no
// longer held back by it.
void forget_older(std::deque<std::int64_t>& times, std::int64_t cutoff) {
  while (!times.empty() && times.front() <= cutoff) times.pop_front();
}

std::size_t count_of(const std::unordered_map<std::string, std::size_t>& counts,
                     const std::string& key) {
  auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

void release(std::unordered_map<std::string, std::size_t>& counts, const std::string& key) {
  auto found = counts.find(key);
  // Erasing at zero keeps the table no larger than the set of keys being checked now.
  if (found != counts.end() && --found->second == 0) counts.erase(found);
}

}  // namespace

sign_in_throttle::running_check::running_check(sign_in_throttle& throttle, std::string account,
                                               std::string client)
    : throttle_(throttle), account_(std::move(account)), client_(std::move(client)) {
  ++throttle_.running_by_client_[client_];
  if (!account_.empty()) ++throttle_.running_by_account_[account_];
}

sign_in_throttle::running_check::~running_check() {
  release(throttle_.running_by_client_, client_);
  if (!account_.empty()) release(throttle_.running_by_account_, account_);
}

std::optional<std::int64_t> sign_in_throttle::wait_for(failure_log& log,
                                                       const running_count& running,
                                                       const std::string& key, std::size_t limit,
                                                       std::int64_t now) {
  auto checking = count_of(running, key);
  if (checking >= limit) return 0;  // free again as soon as a running check ends
  auto found = log.find(key);
  if (found == log.end()) return std::nullopt;
  forget_older(found->second, now - rules_.window_ms);
  // With a limit of 10, 9 failures and 3 running checks, the index below is 9 + 3 - 10 = 2: once
  // the third oldest failure expires, 6 + 3 is under the limit. The early return for running
  // checks keeps that index inside the deque.
  if (found->second.size() + checking < limit) return std::nullopt;
  // Allowed again once the oldest failure that counts leaves the window.
  return found->second[found->second.size() + checking - limit] + rules_.window_ms - now;
}

std::optional<std::int64_t> sign_in_throttle::wait_ms(const std::string& account,
                                                      const std::string& client, std::int64_t now) {
  auto by_client =
      wait_for(by_client_, running_by_client_, client, rules_.max_failures_per_client, now);
  auto by_account = account.empty() ? std::nullopt
                                    : wait_for(by_account_, running_by_account_, account,
                                               rules_.max_failures_per_account, now);
  if (by_client && by_account) return std::max(*by_client, *by_account);
  // Tests presence, not value: a wait of 0 is still a refusal.
  return by_client ? by_client : by_account;
}

void sign_in_throttle::add(failure_log& log, const std::string& key, std::size_t limit,
                           std::int64_t now) {
  // The sweep comes before the key's own entry is taken, because erasing could otherwise leave the
  // reference dangling.
  if (log.size() > prune_threshold) {
    for (auto& [name, times] : log) forget_older(times, now - rules_.window_ms);
    std::erase_if(log, [](const auto& entry) { return entry.second.empty(); });
  }
  auto& times = log[key];
  times.push_back(now);
  // Only the newest `limit` failures decide anything.
  while (times.size() > limit) times.pop_front();
}

void sign_in_throttle::record_failure(const std::string& account, const std::string& client,
                                      std::int64_t now) {
  add(by_client_, client, rules_.max_failures_per_client, now);
  if (!account.empty()) add(by_account_, account, rules_.max_failures_per_account, now);
}

void sign_in_throttle::record_success(const std::string& account) { by_account_.erase(account); }

}  // namespace velmora::devstack
