#include "engine/scene/json_convert.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {
struct TooDeep {};

// Recursion here is bounded: the parser refuses anything nested deeper.
Value toValue(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return {};
    case nlohmann::json::value_t::boolean:
      return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return j.get<double>();
    case nlohmann::json::value_t::string:
      return j.get<std::string>();
    case nlohmann::json::value_t::array: {
      ValueList list;
      list.reserve(j.size());
      for (const auto& item : j) list.push_back(toValue(item));
      return list;
    }
    case nlohmann::json::value_t::object: {
      if (j.size() == 1 && j.contains("ref") && j["ref"].is_string())
        return ObjectId{j["ref"].get<std::string>()};
      ValueMap map;
      for (const auto& [k, v] : j.items()) map.emplace(k, toValue(v));
      return map;
    }
    default:
      return {};
  }
}
}  // namespace

bool parseJson(std::string_view text, Value& out, std::string& error) {
  auto limitDepth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= kMaxJsonNesting)
      throw TooDeep{};
    return true;
  };
  try {
    out = toValue(nlohmann::json::parse(text.begin(), text.end(), limitDepth, true, true));
    return true;
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  } catch (const TooDeep&) {
    error = "lists and objects nest deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return false;
  }
}

}  // namespace engine
