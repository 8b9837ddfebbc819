/*
 * Draws four words of entropy and spells 32 bits of each as eight hex digits, the lowest four bits
 * first.
 */
#include "lib/unguessable_token.hpp"

#include <random>

namespace velmora {

std::string make_unguessable_token() {
  std::random_device entropy;
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (int word = 0; word < 4; ++word) {
    auto bits = entropy();
    for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) token.push_back(digits[bits & 0xf]);
  }
  return token;
}

}  // namespace velmora
