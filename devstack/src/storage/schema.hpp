#pragma once

#include "storage/database.hpp"

namespace velmora::devstack {

// Creates the tables and indexes that are missing; safe on every start.
void apply_schema(database& db);

}  // namespace velmora::devstack
