#pragma once
// A call of a named operation stored in data: a button's click, an animation
// event. Scene files write it as
//   {"target": {"ref": "controller"}, "component": "Door", "operation": "open", "arg": true}
// and a wrong target, component or operation name is a load error.

#include <string>

#include "engine/core/game_object.h"

namespace engine {

struct OperationBinding {
  Ref<GameObject> target;
  std::string component;  // type name; empty: every component with the operation
  std::string operation;
  Arg arg;

  // False when the target is gone or nothing on it has the operation.
  bool call() const;
};

template <>
struct FieldCodec<OperationBinding> {
  static bool read(OperationBinding& out, const Value& v, const FieldContext& ctx,
                   std::string& error);
};

}  // namespace engine
