/*
 * Turns JSON text into an engine Value in two steps. A flat scan first measures how deep lists and
 * objects nest and notes where the limit was passed. Text within the limit then goes to the
 * nlohmann parser, whose tree is copied recursively into Values, so the scan has to run before
 * either.
 */
#include "engine/scene/json_convert.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

namespace {

// The deepest nesting of lists and objects in `text`, counted before parsing
// (the parser's own depth callback costs time in the number of siblings).
// Strings and comments are skipped; a malformed text is left to the parser.
struct Depth {
  int deepest = 0;
  size_t line = 1, column = 1;  // where kMaxJsonNesting was first passed
};
Depth nestingOf(std::string_view text) {
  Depth d;
  int depth = 0;
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
    } else if (c == '"') {
      // Stops on the closing quote. A backslash also skips the character after it, so an escaped
      // quote does not end the string early.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      for (size_t k = i; k < std::min(end, text.size()); ++k)
        if (text[k] == '\n') ++line, lineStart = k + 1;
      // Lands on the closing slash, which the loop's own step then passes; an unclosed comment
      // ends the scan.
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > d.deepest) {
        d.deepest = depth;
        // Level 129 becomes the deepest just once, so the first place over the limit is the one
        // kept.
        if (depth == kMaxJsonNesting + 1) d.line = line, d.column = i - lineStart + 1;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return d;
}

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
      // Whole numbers become double too, exact up to 2^53.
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
      // "ref" has to be the sole key and hold a text: {"ref": 5} stays a map.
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
  if (const Depth d = nestingOf(text); d.deepest > kMaxJsonNesting) {
    error = "line " + std::to_string(d.line) + ", column " + std::to_string(d.column) +
            ": lists and objects nest deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return false;
  }
  try {
    // The two flags turn on exceptions and let comments through. out is assigned last, so a failed
    // parse leaves it as it was.
    out = toValue(nlohmann::json::parse(text.begin(), text.end(), nullptr, true, true));
    return true;
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace engine
