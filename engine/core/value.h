#pragma once
// Plain data as scene files carry it, without any parser's types: null, bool,
// number, text, list, map, and a reference to another object by its id.

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// {"ref": "id"} in a scene file: the object with that id (in the same file or template).
struct ObjectId {
  std::string id;
  bool operator==(const ObjectId&) const = default;
};

class Value {
 public:
  using Storage =
      std::variant<std::monostate, bool, double, std::string, ValueList, ValueMap, ObjectId>;

  Value() = default;
  Value(bool b) : v_(b) {}                        // NOLINT
  Value(int i) : v_(static_cast<double>(i)) {}    // NOLINT
  Value(double d) : v_(d) {}                      // NOLINT
  Value(float f) : v_(static_cast<double>(f)) {}  // NOLINT
  Value(const char* s) : v_(std::string(s)) {}    // NOLINT
  Value(std::string s) : v_(std::move(s)) {}      // NOLINT
  Value(ValueList l) : v_(std::move(l)) {}        // NOLINT
  Value(ValueMap m) : v_(std::move(m)) {}         // NOLINT
  Value(ObjectId r) : v_(std::move(r)) {}         // NOLINT

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isList() const { return std::holds_alternative<ValueList>(v_); }
  bool isMap() const { return std::holds_alternative<ValueMap>(v_); }
  bool isRef() const { return std::holds_alternative<ObjectId>(v_); }

  bool asBool() const { return std::get<bool>(v_); }
  double asNumber() const { return std::get<double>(v_); }
  const std::string& asString() const { return std::get<std::string>(v_); }
  const ValueList& asList() const { return std::get<ValueList>(v_); }
  const ValueMap& asMap() const { return std::get<ValueMap>(v_); }
  const ObjectId& asRef() const { return std::get<ObjectId>(v_); }

  // "number", "text", ... for error messages.
  const char* kindName() const;

 private:
  Storage v_;
};

}  // namespace engine
