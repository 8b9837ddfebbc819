/*
 * Turns compile-time settings and two embedded asset tables into the one value the shell starts
 * from, refusing bad data before a window exists. `make_application_context` first checks the
 * identifier, the version and the entry page, then fills the result, during which the icon and the
 * bridge script are unpacked. Each failed check throws, so a caller never receives a partly filled
 * context.
 */
#include "lib/app_context.hpp"

#include <algorithm>
#include <ranges>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "velmora/settings.hpp"

namespace velmora {
namespace {

constexpr int window_icon_size = 32;

bool is_label(std::string_view label) {
  return !label.empty() && std::ranges::all_of(label, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// Three dot-separated labels in reverse-domain form, beginning with "com".
void check_identifier(std::string_view identifier) {
  std::vector<std::string_view> labels;
  for (const auto part : identifier | std::views::split('.')) {
    labels.emplace_back(part.begin(), part.end());
  }
  // The count is tested first, so `front()` is not reached on an empty list. An empty label, as in
  // `com..app`, is kept by the split and refused by `is_label`.
  if (labels.size() != 3 || labels.front() != "com" || !std::ranges::all_of(labels, is_label)) {
    throw std::runtime_error("invalid bundle identifier `" + std::string(identifier) + "`");
  }
}

// MAJOR.MINOR.PATCH, each a number without leading zeros.
void check_version(std::string_view version) {
  int parts = 0;
  for (const auto part : version | std::views::split('.')) {
    const std::string_view number(part.begin(), part.end());
    // `0` passes and `01` does not: a leading zero is allowed only when it is the whole number.
    const bool is_number = !number.empty() && std::ranges::all_of(number, [](char c) {
      return c >= '0' && c <= '9';
    }) && (number.size() == 1 || number.front() != '0');
    if (!is_number) throw std::runtime_error("invalid version `" + std::string(version) + "`");
    ++parts;
  }
  // Catches versions whose parts are fine but too few or too many, such as `1.2`.
  if (parts != 3) throw std::runtime_error("invalid version `" + std::string(version) + "`");
}

std::string required_resource(assets::asset_table table, std::string_view key) {
  auto found = assets::find_asset(table, key);
  if (!found) throw std::runtime_error("embedded resource " + std::string(key) + " is missing");
  return std::move(*found);
}

shell::window_options main_window_options(assets::asset_table resources) {
  std::string icon = required_resource(resources, "/window-icon-32.rgba");
  // Raw pixels carry no header, so the length is what can be checked: 32 * 32 * 4 = 4096 bytes.
  if (icon.size() != window_icon_size * window_icon_size * 4) {
    throw std::runtime_error("the window icon must be 32x32 RGBA");
  }
  return shell::window_options{.title = std::string(settings::product_name),
                               .width = 800,
                               .height = 600,
                               .is_resizable = true,
                               .is_decorated = true,
                               .icon_rgba = std::move(icon),
                               .icon_size = window_icon_size};
}

}  // namespace

application_context make_application_context(const context_sources& sources) {
  check_identifier(settings::bundle_identifier);
  check_version(settings::version);
  // The lookup also unpacks the page, so a corrupt entry stops the start here just as an absent
  // one does.
  if (!assets::find_asset(sources.page_assets, "/index.html")) {
    throw std::runtime_error("the page has no /index.html");
  }
  // `page_assets` is a span, copied without its entries, so the table must outlive the context.
  return application_context{
      .product_name = std::string(settings::product_name),
      .version = std::string(settings::version),
      .identifier = std::string(settings::bundle_identifier),
      .main_window = main_window_options(sources.shell_resources),
      .page_assets = sources.page_assets,
      .bridge_script = required_resource(sources.shell_resources, "/bridge.js"),
  };
}

}  // namespace velmora
