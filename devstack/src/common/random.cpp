/*
 * Makes random text from libsodium's generator, either as hex of random bytes or as characters
 * picked one by one from a fixed alphabet.
 */
#include "common/random.hpp"

#include <sodium.h>

#include <string_view>
#include <vector>

namespace velmora::devstack {

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // The extra byte holds the terminating null that sodium_bin2hex writes; pop_back then removes
  // it.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

std::string random_base32(std::size_t length) {
  constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string text(length, '\0');
  for (auto& c : text)
    c = alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
  return text;
}

}  // namespace velmora::devstack
