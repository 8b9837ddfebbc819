#pragma once

#include <string>

namespace velmora {

// Thread: any. 128 random bits from the system's entropy source, as 32 hex digits.
std::string make_unguessable_token();

}  // namespace velmora
