#include "common/log.hpp"

#include <array>
#include <cstdio>
#include <ctime>

namespace velmora::devstack {
namespace {

constexpr std::array secret_parameters{std::string_view{"tempToken"}, std::string_view{"token"},
                                       std::string_view{"password"}};

bool is_secret(std::string_view name) {
  for (auto secret : secret_parameters) {
    if (name == secret) return true;
  }
  return false;
}

}  // namespace

void request_log::write(std::string_view service, std::string_view line) {
  if (!is_enabled_) return;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%H:%M:%S", &utc);
  std::lock_guard lock(mutex_);
  std::printf("%s [%.*s] %.*s\n", stamp.data(), static_cast<int>(service.size()), service.data(),
              static_cast<int>(line.size()), line.data());
  std::fflush(stdout);
}

std::string mask_query(std::string_view target) {
  auto question = target.find('?');
  if (question == std::string_view::npos) return std::string(target);
  std::string masked(target.substr(0, question + 1));
  std::string_view query = target.substr(question + 1);
  bool is_first = true;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (!is_first) masked += '&';
    is_first = false;
    auto eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    if (eq != std::string_view::npos && is_secret(name)) {
      masked.append(name).append("=***");
    } else {
      masked.append(pair);
    }
  }
  return masked;
}

}  // namespace velmora::devstack
