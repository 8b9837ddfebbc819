#pragma once

#include <string>
#include <string_view>

namespace velmora::devstack {

// Argon2id (libsodium crypto_pwhash_str) with a random salt, interactive limits. Slow on
// purpose (tens of milliseconds); throws only when memory cannot be had.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view password, const std::string& stored_hash);

// A keyless BLAKE2b digest in hex: sessions, IM tokens and QR codes are stored only this way.
std::string secret_digest(std::string_view secret);

// Initialises libsodium once; throws when it cannot.
void init_crypto();

}  // namespace velmora::devstack
