#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmora::devstack {

// Counts failed password sign-ins per account and per client address over a sliding window,
// and refuses further attempts once either has too many, before any password is hashed.
// A check still running counts as a failure until it ends: otherwise guesses sent in parallel
// would all pass before the first of them is recorded. Used on the I/O thread only.
class sign_in_throttle {
 public:
  struct policy {
    std::size_t max_failures_per_account = 10;
    std::size_t max_failures_per_client = 100;
    std::int64_t window_ms = 15 * 60'000;
  };

  sign_in_throttle() = default;
  explicit sign_in_throttle(policy rules) : rules_(rules) {}

  // Marks a password check as running from construction until destruction.
  class running_check {
   public:
    running_check(sign_in_throttle& throttle, std::string account, std::string client);
    running_check(const running_check&) = delete;
    running_check& operator=(const running_check&) = delete;
    ~running_check();

   private:
    sign_in_throttle& throttle_;
    std::string account_;
    std::string client_;
  };

  // Milliseconds until an attempt for this account from this client is allowed again; nothing
  // when it is allowed now. `account` is empty when the account is unknown.
  std::optional<std::int64_t> wait_ms(const std::string& account, const std::string& client,
                                      std::int64_t now);
  void record_failure(const std::string& account, const std::string& client, std::int64_t now);
  // A correct password clears the account's count (not the client's).
  void record_success(const std::string& account);

 private:
  using failure_log = std::unordered_map<std::string, std::deque<std::int64_t>>;
  using running_count = std::unordered_map<std::string, std::size_t>;

  std::optional<std::int64_t> wait_for(failure_log& log, const running_count& running,
                                       const std::string& key, std::size_t limit, std::int64_t now);
  void add(failure_log& log, const std::string& key, std::size_t limit, std::int64_t now);

  policy rules_;
  failure_log by_account_;
  failure_log by_client_;
  running_count running_by_account_;
  running_count running_by_client_;
};

}  // namespace velmora::devstack
