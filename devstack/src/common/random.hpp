#pragma once

#include <cstddef>
#include <string>

namespace velmora::devstack {

// Cryptographically random lower-case hex text of `bytes` random bytes (libsodium).
std::string random_hex(std::size_t bytes);

// Random text of `length` characters from an unambiguous base-32 alphabet, for message ids.
std::string random_base32(std::size_t length);

}  // namespace velmora::devstack
