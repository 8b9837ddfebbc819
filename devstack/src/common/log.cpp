/*
 * Prints timestamped request lines and masks secret query values in request targets. The two are
 * independent: write prints its line as given, so a target has to go through mask_query before it
 * becomes part of one.
 */
#include "common/log.hpp"

#include <array>
#include <boost/url/parse.hpp>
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
  // Held over both the print and the flush; the stamp is built in locals and needs no lock.
  std::lock_guard lock(mutex_);
  // A string_view need not end in a null character, so each length is passed explicitly.
  std::printf("%s [%.*s] %.*s\n", stamp.data(), static_cast<int>(service.size()), service.data(),
              static_cast<int>(line.size()), line.data());
  std::fflush(stdout);
}

// Copies the path as it is and rebuilds the query one parameter at a time: "/a?token=abc&x=1"
// becomes "/a?token=***&x=1". A parameter without "=" keeps just its name.
std::string mask_query(std::string_view target) {
  auto question = target.find('?');
  if (question == std::string_view::npos) return std::string(target);
  std::string masked(target.substr(0, question + 1));
  auto parsed = boost::urls::parse_origin_form(target);
  // What cannot be parsed cannot be told apart from a secret.
  if (!parsed) return masked + "***";
  bool is_first = true;
  for (auto param : parsed->encoded_params()) {
    if (!is_first) masked += '&';
    is_first = false;
    masked.append(param.key.data(), param.key.size());
    if (!param.has_value) continue;
    // Compared decoded, so that an escaped name is masked too.
    if (is_secret(param.key.decode())) {
      masked += "=***";
    } else {
      masked.append("=").append(param.value.data(), param.value.size());
    }
  }
  return masked;
}

}  // namespace velmora::devstack
