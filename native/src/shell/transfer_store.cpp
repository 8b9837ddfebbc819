/*
 * Turns lists of files into token paths and back: add joins prefix, token and index, and find
 * takes them apart in that order. The links point into the store's own deque, so describe_links
 * must read them before later transfers push theirs out.
 */
#include "shell/transfer_store.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

#include "lib/unguessable_token.hpp"
#include "shell/private_origin.hpp"

namespace velmora::shell {

std::vector<transfer_link> transfer_store::add(std::vector<transfer_file> files) {
  transfer& added = transfers_.emplace_back(transfer{make_unguessable_token(), std::move(files)});
  // The ninth transfer drops the first. Popping a deque's front leaves references to its other
  // elements valid, so `added` can still be used below.
  if (transfers_.size() > kept_transfers) transfers_.pop_front();

  std::vector<transfer_link> links;
  for (std::size_t index = 0; index < added.files.size(); ++index) {
    links.push_back({std::string(transfer_path_prefix) + added.token + "/" + std::to_string(index),
                     &added.files[index]});
  }
  return links;
}

const transfer_file* transfer_store::find(std::string_view url_path) const {
  if (!url_path.starts_with(transfer_path_prefix)) return nullptr;
  url_path.remove_prefix(transfer_path_prefix.size());
  const auto slash = url_path.find('/');
  if (slash == std::string_view::npos) return nullptr;
  const auto token = url_path.substr(0, slash);
  const auto index_text = url_path.substr(slash + 1);
  std::size_t index = 0;
  const auto [end, error] =
      std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
  // from_chars stops at the first non-digit, so the end check refuses "1x"; an empty index is an
  // error already.
  if (error != std::errc{} || end != index_text.data() + index_text.size()) return nullptr;
  for (const auto& held : transfers_) {
    if (held.token == token) return index < held.files.size() ? &held.files[index] : nullptr;
  }
  return nullptr;
}

std::string describe_links(const std::vector<transfer_link>& links) {
  auto files = nlohmann::json::array();
  for (const auto& link : links) {
    files.push_back(nlohmann::json{{"url", link.url_path},
                                   {"name", link.file->name},
                                   {"type", link.file->media_type},
                                   {"size", link.file->size}});
  }
  // An indent of -1 keeps the text on one line; without the replace handler dump would throw on
  // bad UTF-8.
  return files.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora::shell
