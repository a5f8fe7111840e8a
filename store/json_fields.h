#pragma once
// Reading the store's data files: members of a JSON map and whole numbers.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/value.h"

namespace kestrel::store_json {

const engine::Value* member(const engine::Value& map, const std::string& key);
// A whole number within int32.
bool readInt(const engine::Value& v, int32_t& out);
bool readText(const std::filesystem::path& file, std::string& out);

}  // namespace kestrel::store_json
