#include "shell/download_order.hpp"

#include <nlohmann/json.hpp>

#include "velmora/common/text.hpp"

namespace velmora::shell {
namespace {

// "http://host…" or "https://host…": the scheme, then an authority that names a host.
bool is_web_link(std::string_view url) {
  constexpr auto npos = std::string_view::npos;
  const auto colon = url.find(':');
  if (colon == npos) return false;
  const std::string scheme = common::ascii_lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  std::string_view authority = rest.substr(2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // A user part before '@' and a port after the host still leave the host to check.
  if (const auto at = authority.rfind('@'); at != npos) authority = authority.substr(at + 1);
  if (authority.starts_with('[')) return authority.find(']') > 1 && authority.find(']') != npos;
  return !authority.empty() && authority.front() != ':';
}

std::string_view reason_name(download_failure_reason reason) {
  switch (reason) {
    case download_failure_reason::link:
      return "link";
    case download_failure_reason::status:
      return "status";
    case download_failure_reason::folder:
      return "folder";
    case download_failure_reason::network:
      return "network";
    case download_failure_reason::cancelled:
      return "cancelled";
  }
  return "network";
}

}  // namespace

std::expected<download_order, download_failure> parse_download_order(std::string_view argument) {
  const auto json = nlohmann::json::parse(argument, nullptr, false);
  const auto is_string_member = [&json](const char* key) {
    return json.is_object() && json.contains(key) && json[key].is_string();
  };
  if (!is_string_member("url") || !is_string_member("name")) {
    return std::unexpected(
        download_failure{download_failure_reason::link, "a download needs {url, name} as strings"});
  }
  download_order order{json["url"].get<std::string>(), json["name"].get<std::string>()};
  if (!is_web_link(order.url)) {
    return std::unexpected(download_failure{download_failure_reason::link,
                                            "only http and https links can be downloaded"});
  }
  return order;
}

std::string download_refusal(const download_failure& failure) {
  const nlohmann::json refusal{{"reason", reason_name(failure.reason)}, {"detail", failure.detail}};
  return refusal.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora::shell
