/*
 * Turns the JSON data of a request into the fields of a multipart form. The work takes two passes
 * in a fixed order: claim_file_records walks the data and claims each file it names from staging,
 * keyed by handle, and build_multipart_form then moves those files from the map into the form. The
 * second pass uses the map up, so a claimed file is good for one form only. Field names, file
 * names and media types go through safe_form_name and safe_media_type on the way, since a
 * multipart body carries them in header lines.
 */
#include "network/multipart_form.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace velmora::network {
namespace {

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The characters a registered media type name may use (RFC 6838).
bool is_media_name(std::string_view name) {
  static constexpr std::string_view extra = "!#$&^_.+-";
  return !name.empty() && name.size() <= 127 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           extra.find(c) != std::string_view::npos;
  });
}

// The pointer leads into `value` and holds while that is left unchanged; null means `value` is no
// file record.
const json_value* file_handle_of(const json_value& value) {
  if (!value.is_object()) return nullptr;
  const auto handle = value.find(file_record_key);
  return handle != value.end() && handle->is_string() ? &*handle : nullptr;
}

std::string string_member(const json_value& record, std::string_view name) {
  const auto member = record.find(name);
  return member != record.end() && member->is_string() ? member->get<std::string>() : std::string();
}

std::expected<void, std::string> claim_within(const json_value& value, upload_staging& staging,
                                              claimed_files& files) {
  if (const json_value* handle = file_handle_of(value)) {
    const auto& text = handle->get_ref<const std::string&>();
    // Checked before staging is asked, so a repeated handle is reported as such and not as a
    // failed claim.
    if (files.contains(text)) return std::unexpected("file handle " + text + " is used twice");
    std::expected<staged_file, std::string> claimed = staging.claim(text);
    if (!claimed) return std::unexpected(claimed.error() + ": " + text);
    files.emplace(text, std::move(*claimed));
    return {};
  }
  // Descends to any depth, although build_multipart_form takes files only from direct members of
  // the data. A file record itself is not searched further.
  if (value.is_structured()) {
    for (const json_value& member : value) {
      if (auto inner = claim_within(member, staging, files); !inner) return inner;
    }
  }
  return {};
}

std::string describe(const json_value& value) {
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

}  // namespace

bool is_multipart_request(const string_map& headers) {
  return std::any_of(headers.begin(), headers.end(), [](const auto& header) {
    if (lower_case(header.first) != "content-type") return false;
    const std::string_view value = header.second;
    // Parameters are cut off first, so `Multipart/Form-Data; boundary=x` matches. Without a `;`
    // find gives npos and substr keeps the whole value.
    return lower_case(trim(value.substr(0, value.find(';')))) == "multipart/form-data";
  });
}

std::expected<claimed_files, std::string> claim_file_records(const json_value& data,
                                                             upload_staging& staging) {
  claimed_files files;
  if (auto claimed = claim_within(data, staging, files); !claimed) {
    return std::unexpected(claimed.error());
  }
  return files;
}

std::expected<multipart_form, std::string> build_multipart_form(const json_value& data,
                                                                claimed_files& files) {
  if (!data.is_object()) return std::unexpected("a multipart body needs an object as data");
  multipart_form form;
  for (const auto& [name, member] : data.items()) {
    std::string field = safe_form_name(name);
    if (const json_value* handle = file_handle_of(member)) {
      const auto claimed = files.find(handle->get_ref<const std::string&>());
      if (claimed == files.end())
        return std::unexpected("file of field `" + field + "` is not staged");
      std::string filename = safe_form_name(string_member(member, "name"));
      // A missing or non-string `name` arrives here as an empty string too.
      if (filename.empty()) filename = "blob";
      form.push_back({std::move(field), form_file{std::move(claimed->second), std::move(filename),
                                                  safe_media_type(string_member(member, "type"))}});
      // The file has been moved out, so its entry goes as well; a later member with the same
      // handle then fails as not staged.
      files.erase(claimed);
    } else if (member.is_string()) {
      form.push_back({std::move(field), member.get<std::string>()});
    } else if (member.is_number() || member.is_boolean()) {
      form.push_back({std::move(field), to_json_text(member)});
    } else {
      return std::unexpected("field `" + field + "` is " + describe(member) +
                             "; a form field is a file, a string, a number or a boolean");
    }
  }
  return form;
}

// Replaces byte by byte, so the length stays and bytes above 0x7f, as in UTF-8 names, pass
// through. A quote or a line break could otherwise end the quoted name or its header line: `a"b;c`
// becomes `a_b_c`.
std::string safe_form_name(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\' || c == ';') c = '_';
  }
  return safe;
}

std::string safe_media_type(std::string_view media_type) {
  const auto slash = media_type.find('/');
  // `Image/PNG` passes and becomes `image/png`; `text/plain; charset=utf-8` fails on the `;` and
  // the space and gets the default, as does an empty type.
  if (slash != std::string_view::npos && is_media_name(media_type.substr(0, slash)) &&
      is_media_name(media_type.substr(slash + 1))) {
    return lower_case(media_type);
  }
  return "application/octet-stream";
}

}  // namespace velmora::network
