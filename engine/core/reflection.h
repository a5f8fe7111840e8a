#pragma once
// What a component type tells the engine about itself: its fields, so scene
// files can set them by name, and its named operations (at most one argument),
// so DelayedCalls, ObjectMessages, button bindings and animation events can
// reach them by a string.
//
//   class Door : public Component {
//     KESTREL_COMPONENT(Door)
//    public:
//     float speed = 1;           // m/s
//     Ref<GameObject> frame;
//     void open(bool fast);
//     static void reflect(TypeBuilder& t) {
//       t.field("speed", &Door::speed).field("frame", &Door::frame).operation("open", &Door::open);
//     }
//   };

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/handle.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/value.h"

namespace engine {

class Component;
class GameObject;
class TimedRoutine;

// The one argument of a named operation.
using Arg = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>>;

// Turns scene-file references into objects while a file is being built.
struct FieldContext {
  std::function<GameObject*(const ObjectId&)> resolveObject;
};

// How one field type reads from a Value. Specialise for new field types.
template <class T, class Enable = void>
struct FieldCodec;  // bool read(T& out, const Value&, const FieldContext&, std::string& error)

struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const Value&, const FieldContext&, std::string& error)> read;
};

enum class ArgKind { None, Int, Float, Bool, String, Object };
const char* argKindName(ArgKind kind);

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

struct ComponentType {
  std::string name;
  std::type_index id = typeid(void);
  int executionOrder = 0;  // lower runs first in every per-frame call
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Cleared the first time the base (empty) per-frame call runs, so types that
  // do not override it are skipped by the frame loop.
  mutable bool hasUpdate = true, hasFixedUpdate = true, hasLateUpdate = true;

  const FieldInfo* findField(std::string_view n) const;
  const OperationInfo* findOperation(std::string_view n) const;
};

class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  // Lower orders run first in every per-frame call; the default is 0.
  TypeBuilder& order(int executionOrder) {
    type_.executionOrder = executionOrder;
    return *this;
  }

  template <class C, class F>
  TypeBuilder& field(std::string name, F C::*member);

  template <class C, class R>
  TypeBuilder& operation(std::string name, R (C::*fn)());
  template <class C, class R, class A>
  TypeBuilder& operation(std::string name, R (C::*fn)(A));

 private:
  template <class C, class R, class A>
  void addOperation(std::string name, R (C::*fn)(A));
  ComponentType& type_;
};

class TypeRegistry {
 public:
  static TypeRegistry& global();

  // Registers T (once) under T::typeName() and returns its description.
  template <class T>
  const ComponentType& ensure();
  const ComponentType* find(std::string_view name) const;  // case-sensitive
  std::vector<std::string> names() const;

 private:
  const ComponentType& add(std::unique_ptr<ComponentType> type);
  std::unordered_map<std::type_index, const ComponentType*> byId_;
  std::vector<std::unique_ptr<ComponentType>> types_;
};

// Declares the type's name for scene files and the registry.
#define KESTREL_COMPONENT(Type)                   \
 public:                                          \
  static const char* typeName() { return #Type; } \
                                                  \
 private:

// The same, for a type whose scene-file name differs from its C++ name (the
// scene files keep the name they were written with).
#define KESTREL_COMPONENT_NAMED(Type, sceneName)      \
 public:                                              \
  static const char* typeName() { return sceneName; } \
                                                      \
 private:

// ---- field codecs for the basic types ----

namespace detail {
bool readNumber(double& out, const Value& v, std::string& error);
// Each number also fits a float.
bool readFloats(float* out, int n, const Value& v, std::string& error);
bool isWhole(double d);
bool fitsFloat(double d);
std::string outOfRange(double d, long long lowest, unsigned long long highest);
std::string outOfFloatRange(double d);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static bool read(bool& out, const Value& v, const FieldContext&, std::string& error) {
    if (!v.isBool())
      return error = std::string("expected true or false, got ") + v.kindName(), false;
    out = v.asBool();
    return true;
  }
};

// Whole numbers must be whole and fit the field's type; floats must fit a
// float (1e39 would become infinity): a value out of range is an error, never
// a cast with an undefined result.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool read(T& out, const Value& v, const FieldContext&, std::string& error) {
    double d;
    if (!detail::readNumber(d, v, error)) return false;
    if constexpr (std::is_integral_v<T>) {
      if (!detail::isWhole(d)) return error = "expected a whole number", false;
      // max + 1 is a power of two, exact as a double, unlike max itself.
      constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
      constexpr double beyond = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
      if (d < lowest || d >= beyond)
        return error = detail::outOfRange(d, std::numeric_limits<T>::min(),
                                          std::numeric_limits<T>::max()),
               false;
    } else if constexpr (std::is_same_v<T, float>) {
      if (!detail::fitsFloat(d)) return error = detail::outOfFloatRange(d), false;
    }
    out = static_cast<T>(d);
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool read(T& out, const Value& v, const FieldContext& ctx, std::string& error) {
    std::underlying_type_t<T> raw{};
    if (!FieldCodec<decltype(raw)>::read(raw, v, ctx, error)) return false;
    out = static_cast<T>(raw);
    return true;
  }
};

// A number, or a list of layer names and numbers: ["World", "Characters", 9].
template <>
struct FieldCodec<LayerMask> {
  static bool read(LayerMask& out, const Value& v, const FieldContext&, std::string& error);
};

template <>
struct FieldCodec<std::string> {
  static bool read(std::string& out, const Value& v, const FieldContext&, std::string& error) {
    if (!v.isString()) return error = std::string("expected a text, got ") + v.kindName(), false;
    out = v.asString();
    return true;
  }
};

template <>
struct FieldCodec<Vector2> {
  static bool read(Vector2& out, const Value& v, const FieldContext&, std::string& error) {
    float f[2];
    if (!detail::readFloats(f, 2, v, error)) return false;
    out = {f[0], f[1]};
    return true;
  }
};

template <>
struct FieldCodec<Vector3> {
  static bool read(Vector3& out, const Value& v, const FieldContext&, std::string& error) {
    float f[3];
    if (!detail::readFloats(f, 3, v, error)) return false;
    out = {f[0], f[1], f[2]};
    return true;
  }
};

// Euler degrees [x, y, z].
template <>
struct FieldCodec<Quaternion> {
  static bool read(Quaternion& out, const Value& v, const FieldContext&, std::string& error) {
    float f[3];
    if (!detail::readFloats(f, 3, v, error)) return false;
    out = Quaternion::euler(f[0], f[1], f[2]);
    return true;
  }
};

// [r, g, b] or [r, g, b, a], 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  static bool read(Color& out, const Value& v, const FieldContext&, std::string& error);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool read(std::vector<T>& out, const Value& v, const FieldContext& ctx,
                   std::string& error) {
    if (!v.isList()) return error = std::string("expected a list, got ") + v.kindName(), false;
    std::vector<T> items(v.asList().size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (!FieldCodec<T>::read(items[i], v.asList()[i], ctx, error)) {
        error = "item " + std::to_string(i) + ": " + error;
        return false;
      }
    }
    out = std::move(items);
    return true;
  }
};

// An enumeration written by name in a scene file: `names` lists the
// enumerators in order. The error lists the names that would have been right.
template <class E, size_t N>
bool readEnumName(E& out, const Value& v, const std::array<const char*, N>& names,
                  std::string& error) {
  if (v.isString()) {
    for (size_t i = 0; i < N; ++i) {
      if (v.asString() == names[i]) {
        out = static_cast<E>(i);
        return true;
      }
    }
  }
  error = "expected one of";
  for (size_t i = 0; i < N; ++i) error += std::string(i ? ", " : " ") + "\"" + names[i] + "\"";
  error += std::string(", got ") + (v.isString() ? "\"" + v.asString() + "\"" : v.kindName());
  return false;
}

// Defined in game_object.h: the component of type T on an object, or null.
template <class T>
T* componentOn(GameObject* object);

template <class T>
struct FieldCodec<Ref<T>> {
  static bool read(Ref<T>& out, const Value& v, const FieldContext& ctx, std::string& error) {
    if (v.isNull()) return out = nullptr, true;
    if (!v.isRef())
      return error = std::string("expected {\"ref\": id} or null, got ") + v.kindName(), false;
    GameObject* object = ctx.resolveObject ? ctx.resolveObject(v.asRef()) : nullptr;
    if (!object) return error = "no object with id '" + v.asRef().id + "'", false;
    if constexpr (std::is_same_v<T, GameObject>) {
      out = object;
    } else {
      T* c = componentOn<T>(object);
      if (!c) return error = "object '" + v.asRef().id + "' has no " + T::typeName(), false;
      out = c;
    }
    return true;
  }
};

// ---- TypeBuilder ----

template <class C, class F>
TypeBuilder& TypeBuilder::field(std::string name, F C::*member) {
  type_.fields.push_back({std::move(name), [member](Component& c, const Value& v,
                                                    const FieldContext& ctx, std::string& error) {
                            return FieldCodec<F>::read(static_cast<C&>(c).*member, v, ctx, error);
                          }});
  return *this;
}

namespace detail {
template <class A>
constexpr ArgKind argKindOf() {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
    return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<D>)
    return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
    return ArgKind::String;
  else if constexpr (std::is_same_v<D, GameObject*> || std::is_same_v<D, Ref<GameObject>>)
    return ArgKind::Object;
  else
    static_assert(sizeof(D) == 0, "operation arguments are int, float, bool, text or an object");
}

// The argument as the operation's parameter type; numbers convert between
// int and float, a missing argument gives the type's zero.
template <class A>
std::remove_cvref_t<A> argAs(const Arg& arg) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) {
    if (auto* b = std::get_if<bool>(&arg)) return *b;
    if (auto* i = std::get_if<int>(&arg)) return *i != 0;
    return false;
  } else if constexpr (std::is_arithmetic_v<D> || std::is_enum_v<D>) {
    if (auto* i = std::get_if<int>(&arg)) return static_cast<D>(*i);
    if (auto* f = std::get_if<float>(&arg)) return static_cast<D>(*f);
    if (auto* b = std::get_if<bool>(&arg)) return static_cast<D>(*b ? 1 : 0);
    return D{};
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    static const std::string empty;
    if (auto* s = std::get_if<std::string>(&arg)) return D(*s);
    return D(empty);
  } else if constexpr (std::is_same_v<D, Ref<GameObject>>) {
    if (auto* r = std::get_if<Ref<GameObject>>(&arg)) return *r;
    return {};
  } else {
    if (auto* r = std::get_if<Ref<GameObject>>(&arg)) return r->get();
    return nullptr;
  }
}

// Starts a routine returned by an operation on its component (component.h).
void startReturnedRoutine(Component& host, const std::string& name, TimedRoutine&& routine);
}  // namespace detail

template <class C, class R>
TypeBuilder& TypeBuilder::operation(std::string name, R (C::*fn)()) {
  OperationInfo op{name, ArgKind::None, nullptr};
  op.call = [fn, name](Component& c, const Arg&) {
    if constexpr (std::is_same_v<R, TimedRoutine>) {
      detail::startReturnedRoutine(c, name, (static_cast<C&>(c).*fn)());
    } else {
      (static_cast<C&>(c).*fn)();
    }
  };
  type_.operations.push_back(std::move(op));
  return *this;
}

template <class C, class R, class A>
TypeBuilder& TypeBuilder::operation(std::string name, R (C::*fn)(A)) {
  OperationInfo op{name, detail::argKindOf<A>(), nullptr};
  op.call = [fn, name](Component& c, const Arg& arg) {
    if constexpr (std::is_same_v<R, TimedRoutine>) {
      detail::startReturnedRoutine(c, name, (static_cast<C&>(c).*fn)(detail::argAs<A>(arg)));
    } else {
      (static_cast<C&>(c).*fn)(detail::argAs<A>(arg));
    }
  };
  type_.operations.push_back(std::move(op));
  return *this;
}

// ---- TypeRegistry ----

template <class T>
const ComponentType& TypeRegistry::ensure() {
  if (auto it = byId_.find(typeid(T)); it != byId_.end()) return *it->second;
  auto type = std::make_unique<ComponentType>();
  type->name = T::typeName();
  type->id = typeid(T);
  if constexpr (!std::is_abstract_v<T>)
    type->create = [] { return std::unique_ptr<Component>(new T()); };
  ComponentType& ref = *type;
  const ComponentType& added = add(std::move(type));
  if constexpr (requires(TypeBuilder & b) { T::reflect(b); }) {
    TypeBuilder builder(ref);
    T::reflect(builder);
  }
  return added;
}

}  // namespace engine
