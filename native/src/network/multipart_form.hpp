#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/upload_staging.hpp"
#include "network/json_reader.hpp"
#include "network/records.hpp"

namespace velmora::network {

// The member that marks a JSON object as a file record: {"$file": handle, name, type, size}.
inline constexpr std::string_view file_record_key = "$file";

// A file part: the staged content streamed from disk, with the name and media type that go on
// the part's header lines (both already made safe).
struct form_file {
  staged_file content;
  std::string filename;
  std::string media_type;
};

// One part of a multipart/form-data body, in the order of the request's `data`.
struct form_part {
  std::string name;
  std::variant<std::string, form_file> value;
};

using multipart_form = std::vector<form_part>;

// The staged files that a request's file records name, claimed by handle.
using claimed_files = std::map<std::string, staged_file, std::less<>>;

// Thread: any. True when the request's Content-Type is multipart/form-data (names and the media
// type compared without letter case, parameters ignored).
bool is_multipart_request(const string_map& headers);

// Claims every file record in `data`, at any depth, so each handle is used (and its file
// removed) once the call ends, whatever becomes of it. Fails on the first handle the staging
// refuses; files claimed before it are released at once.
std::expected<claimed_files, std::string> claim_file_records(const json_value& data,
                                                             upload_staging& staging);

// The form for `data`, an object: file records become file parts, strings, numbers and
// booleans text fields. Anything else (null, arrays, other objects) is refused with a text
// naming the member.
std::expected<multipart_form, std::string> build_multipart_form(const json_value& data,
                                                                claimed_files& files);

// A field name or file name as it may stand in a part's header: control bytes, quote marks,
// backslashes and semicolons become '_', so nothing can end the line or add a parameter.
std::string safe_form_name(std::string_view name);

// `media_type` when it is a plain type/subtype, application/octet-stream otherwise.
std::string safe_media_type(std::string_view media_type);

}  // namespace velmora::network
