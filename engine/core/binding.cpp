/*
 * Reads a stored operation call from scene data and later carries it out. The read step checks
 * keys and types, resolves the target, turns the argument into an Arg and confirms that the target
 * has the operation. Calling the binding looks the target up again through its reference, because
 * the object may have been destroyed since loading.
 */
#include "engine/core/binding.h"

namespace engine {

bool OperationBinding::call() const {
  GameObject* object = target.get();
  if (!object) return false;
  // With no component named, every component that has the operation receives it, and one receiver
  // is enough for true.
  if (component.empty()) return object->sendMessage(operation, arg) > 0;
  for (const auto& c : object->components()) {
    // Only the first component of the named type is called, even if the object carries several.
    if (c->type().name != component) continue;
    return c->invoke(operation, arg);
  }
  return false;
}

namespace {
bool readArg(Arg& out, const Value& v, const FieldContext& ctx, std::string& error) {
  if (v.isNull())
    out = std::monostate{};
  else if (v.isBool())
    out = v.asBool();
  else if (v.isString())
    out = v.asString();
  else if (v.isNumber()) {
    const double d = v.asNumber();
    // JSON numbers arrive as doubles, so whole values become int and the rest float: 3.0 is passed
    // as int 3, 2.5 as float 2.5.
    if (d == static_cast<double>(static_cast<int>(d)))
      out = static_cast<int>(d);
    else
      out = static_cast<float>(d);
  } else if (v.isRef()) {
    Ref<GameObject> ref;
    if (!FieldCodec<Ref<GameObject>>::read(ref, v, ctx, error)) return false;
    out = ref;
  } else {
    error = std::string("an argument is a number, text, true/false or a reference, not a ") +
            v.kindName();
    return false;
  }
  return true;
}
}  // namespace

bool FieldCodec<OperationBinding>::read(OperationBinding& out, const Value& v,
                                        const FieldContext& ctx, std::string& error) {
  if (!v.isMap()) return error = "expected {\"target\", \"operation\"}", false;
  const ValueMap& m = v.asMap();
  for (const auto& [key, _] : m)
    if (key != "target" && key != "component" && key != "operation" && key != "arg")
      return error = "unknown key '" + key + "' in an operation binding", false;
  // Filled in locally and moved to `out` at the end, so a failed read leaves the caller's binding
  // as it was.
  OperationBinding b;
  const auto target = m.find("target");
  if (target == m.end()) return error = "an operation binding needs a target", false;
  if (!FieldCodec<Ref<GameObject>>::read(b.target, target->second, ctx, error)) return false;
  const auto op = m.find("operation");
  if (op == m.end() || !op->second.isString())
    return error = "an operation binding needs an operation name", false;
  b.operation = op->second.asString();
  if (auto c = m.find("component"); c != m.end()) {
    if (!c->second.isString()) return error = "component must be a type name", false;
    b.component = c->second.asString();
  }
  if (auto a = m.find("arg"); a != m.end() && !readArg(b.arg, a->second, ctx, error)) return false;
  // Check now, so a typo fails the load instead of a click mid-mission.
  bool found = false;
  for (const auto& c : b.target->components()) {
    // An empty component name skips this filter, so a match on any component will do.
    if (!b.component.empty() && c->type().name != b.component) continue;
    if (c->type().findOperation(b.operation)) found = true;
  }
  if (!found) {
    error = "'" + b.target->name() + "' has no " +
            (b.component.empty() ? std::string("component") : b.component) +
            " with an operation '" + b.operation + "'";
    return false;
  }
  out = std::move(b);
  return true;
}

}  // namespace engine
