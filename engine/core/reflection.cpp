#include "engine/core/reflection.h"

#include <cstdlib>

namespace engine {

const char* Value::kindName() const {
  switch (v_.index()) {
    case 0:
      return "null";
    case 1:
      return "true/false";
    case 2:
      return "number";
    case 3:
      return "text";
    case 4:
      return "list";
    case 5:
      return "map";
    case 6:
      return "reference";
  }
  return "?";
}

const char* argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "none";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "float";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::String:
      return "text";
    case ArgKind::Object:
      return "object";
  }
  return "?";
}

const FieldInfo* ComponentType::findField(std::string_view n) const {
  // Later declarations (a derived type's) win over a base's of the same name.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}

const OperationInfo* ComponentType::findOperation(std::string_view n) const {
  for (auto it = operations.rbegin(); it != operations.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry registry;
  return registry;
}

const ComponentType& TypeRegistry::add(std::unique_ptr<ComponentType> type) {
  const ComponentType& ref = *type;
  byId_[type->id] = type.get();
  types_.push_back(std::move(type));
  return ref;
}

const ComponentType* TypeRegistry::find(std::string_view name) const {
  for (const auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& t : types_) out.push_back(t->name);
  return out;
}

namespace detail {

bool readNumber(double& out, const Value& v, std::string& error) {
  if (!v.isNumber()) {
    error = std::string("expected a number, got ") + v.kindName();
    return false;
  }
  out = v.asNumber();
  return true;
}

bool readFloats(float* out, int n, const Value& v, std::string& error) {
  if (!v.isList() || static_cast<int>(v.asList().size()) != n) {
    error = "expected a list of " + std::to_string(n) + " numbers";
    return false;
  }
  for (int i = 0; i < n; ++i) {
    double d;
    if (!readNumber(d, v.asList()[static_cast<size_t>(i)], error)) return false;
    out[i] = static_cast<float>(d);
  }
  return true;
}

}  // namespace detail

bool FieldCodec<Color>::read(Color& out, const Value& v, const FieldContext&, std::string& error) {
  if (v.isString()) {
    const std::string& s = v.asString();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
        s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
      error = "expected a colour like \"#rrggbb\", got \"" + s + "\"";
      return false;
    }
    auto channel = [&](size_t at) {
      return std::strtol(s.substr(at, 2).c_str(), nullptr, 16) / 255.0f;
    };
    out = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
    return true;
  }
  if (v.isList() && (v.asList().size() == 3 || v.asList().size() == 4)) {
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.asList().size(); ++i) {
      double d;
      if (!detail::readNumber(d, v.asList()[i], error)) return false;
      f[i] = static_cast<float>(d);
    }
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
  error = std::string("expected a colour, got ") + v.kindName();
  return false;
}

}  // namespace engine
