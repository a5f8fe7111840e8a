/*
 * Finds component types, fields and operations by name, and turns scene-file values into numbers,
 * colours and layer masks. The registry owns the types it holds, and the pointers it hands out are
 * borrowed. Readers return false with a message in error, and the colour and mask codecs write
 * their output only once the whole value has passed. The helpers in detail also serve the template
 * codecs in the header, so a changed limit or message reaches those field types too.
 */
#include "engine/core/reflection.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace engine {

const char* Value::kindName() const {
  // The case numbers follow the order of the alternatives behind v_, so reordering those would
  // mislabel error messages without failing to compile.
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
  // Taken before the move empties type. The heap object stays put when types_ grows, so this
  // reference and the pointer in byId_ remain valid. Duplicates are not checked here; ensure()
  // looks in byId_ first.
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
  // Also refuses NaN. By now out has been written, so a caller must not use it after a false.
  if (!std::isfinite(out)) return error = "the number is too large", false;
  return true;
}

bool isWhole(double d) { return std::trunc(d) == d; }

bool fitsFloat(double d) { return std::fabs(d) <= FLT_MAX; }

std::string outOfRange(double d, long long lowest, unsigned long long highest) {
  return fmt::format("{} is outside the range {}..{}", d, lowest, highest);
}

std::string outOfFloatRange(double d) {
  return fmt::format("{} is outside the range of a 32-bit float", d);
}

bool readFloats(float* out, int n, const Value& v, std::string& error) {
  if (!v.isList() || static_cast<int>(v.asList().size()) != n) {
    error = "expected a list of " + std::to_string(n) + " numbers";
    return false;
  }
  for (int i = 0; i < n; ++i) {
    double d;
    // A failure here leaves the earlier items already in out, so the codecs read into a local
    // array and copy it only on success.
    if (!readNumber(d, v.asList()[static_cast<size_t>(i)], error)) return false;
    if (!fitsFloat(d)) return error = outOfFloatRange(d), false;
    out[i] = static_cast<float>(d);
  }
  return true;
}

}  // namespace detail

bool FieldCodec<Color>::read(Color& out, const Value& v, const FieldContext&, std::string& error) {
  if (v.isString()) {
    const std::string& s = v.asString();
    // Six or eight digits after the #, and the search starts at 1 to skip it, so "#fff" is
    // refused. "#ff8000" gives 1, 128/255 (about 0.5), 0 and alpha 1.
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
    // Starts with every channel at 1 so that a three-item list keeps alpha 1. Numbers are not
    // clamped to 0..1.
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.asList().size(); ++i) {
      double d;
      if (!detail::readNumber(d, v.asList()[i], error)) return false;
      if (!detail::fitsFloat(d)) return error = detail::outOfFloatRange(d), false;
      f[i] = static_cast<float>(d);
    }
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
  error = std::string("expected a colour, got ") + v.kindName();
  return false;
}

bool FieldCodec<LayerMask>::read(LayerMask& out, const Value& v, const FieldContext& ctx,
                                 std::string& error) {
  if (!v.isList()) {
    if (!v.isNumber())
      return error =
                 std::string("expected a layer mask (a number or a list of layer names), got ") +
                 v.kindName(),
             false;
    // A bare number is the mask itself, so 5 sets bits 0 and 2, while the list [5] names the
    // single layer 5. The unsigned codec refuses negatives, fractions and anything above 32 bits.
    std::uint32_t bits = 0;
    if (!FieldCodec<std::uint32_t>::read(bits, v, ctx, error)) return false;
    out = bits;
    return true;
  }
  // An empty list gives an empty mask, and a repeated layer changes nothing because the bits are
  // or-ed in.
  LayerMask mask = 0;
  for (const Value& item : v.asList()) {
    int layer = -1;
    if (item.isString()) {
      layer = layerNamed(item.asString());
      if (layer < 0) {
        std::string known;
        for (const std::string_view name : kLayerNames)
          if (!name.empty()) known.append(" ").append(name);
        error = fmt::format("unknown layer '{}' (layers:{})", item.asString(), known);
        return false;
      }
    } else if (!FieldCodec<int>::read(layer, item, ctx, error) || layer < 0 ||
               layer >= kLayerCount) {
      error = "a layer in a mask is a name or a number 0..31";
      return false;
    }
    mask |= layerBit(layer);
  }
  out = mask;
  return true;
}

}  // namespace engine
