/*
 * Small readers for the store's data that report failure by a null pointer or false, leaving the
 * output argument as it was.
 */
#include "store/json_fields.h"

#include <fstream>
#include <limits>
#include <sstream>

namespace kestrel::store_json {

// The result points into map, so it is good only while map lives unchanged.
const engine::Value* member(const engine::Value& map, const std::string& key) {
  if (!map.isMap()) return nullptr;
  const auto it = map.asMap().find(key);
  return it == map.asMap().end() ? nullptr : &it->second;
}

bool readInt(const engine::Value& v, int32_t& out) {
  if (!v.isNumber()) return false;
  const double d = v.asNumber();
  // 2.5 becomes 2 here and is refused; 3.0 passes.
  if (d != static_cast<double>(static_cast<long long>(d))) return false;
  if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int32_t>(d);
  return true;
}

bool readText(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace kestrel::store_json
