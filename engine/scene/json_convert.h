#pragma once
// The one place JSON text becomes engine Values.

#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace engine {

// Far deeper than any real scene (about 15); a deeper file is refused
// rather than converted by a recursion that could overflow the stack.
inline constexpr int kMaxJsonNesting = 128;

// {"ref": "id"} becomes an ObjectId; errors carry the line and column.
bool parseJson(std::string_view text, Value& out, std::string& error);

}  // namespace engine
