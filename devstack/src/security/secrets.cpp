/*
 * Wraps libsodium for two kinds of secret. Passwords get a slow, salted hash that can only be
 * verified against, while other secrets get a fast digest that is the same for the same input and
 * can serve as a lookup key.
 */
#include "security/secrets.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velmora::devstack {

void init_crypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string hash_password(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> hashed{};
  if (crypto_pwhash_str(hashed.data(), password.data(), password.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  // The array holds a zero-terminated string, so building from the pointer leaves out the zeros
  // after it.
  return std::string(hashed.data());
}

bool verify_password(std::string_view password, const std::string& stored_hash) {
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

std::string secret_digest(std::string_view secret) {
  std::array<unsigned char, 32> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr,
                     0);
  // 32 digest bytes make 64 hex digits, plus one place for the terminating zero.
  std::array<char, 65> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return std::string(hex.data());
}

}  // namespace velmora::devstack
