#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::shell {

// The longest name, in bytes, a download is saved under before its number: well inside the 255
// bytes of a file name on Linux, with room for " (123)" and WebKit's ".wkdownload" while it runs.
inline constexpr std::size_t max_download_name_bytes = 200;

// Thread: any. The name a file offered by a message (hostile: any bytes) is saved under in the
// user's Downloads folder: its last path component, without control characters, not hidden
// and never "." or ".."; "download" when nothing is left; cut to max_download_name_bytes at a
// character boundary, keeping its extension.
std::string safe_download_name(std::string_view offered);

// "report (2).pdf" for `safe_name` "report.pdf" and `number` 2; `safe_name` itself for 0. The
// number goes before the extension, so the file still opens with the same program.
std::string numbered_download_name(std::string_view safe_name, unsigned number);

// Thread: any. Whether `name` (from the page, so hostile) has the form of a name a download is
// saved under: one path component, not hidden, no control characters, within a file name's
// length. Every numbered safe name has it.
bool is_download_file_name(std::string_view name);

}  // namespace velmora::shell
