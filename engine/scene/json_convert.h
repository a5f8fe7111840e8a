#pragma once
// The one place JSON text becomes engine Values.

#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace engine {

// {"ref": "id"} becomes an ObjectId; errors carry the line and column.
bool parseJson(std::string_view text, Value& out, std::string& error);

}  // namespace engine
