#pragma once
// A widget's event: the bindings a scene file gives it, then listeners added at run time.
//
//   "onClick": [{"target": {"ref": "hud"}, "component": "Hud", "operation": "openMap", "arg": 2}]
//
// An event that carries a value (a slider's new value) passes it to every binding written
// without an "arg"; a binding with an "arg" gets its own argument.

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/binding.h"
#include "engine/core/log.h"

namespace engine {

template <class... P>
class UIEvent {
  static_assert(sizeof...(P) <= 1, "a UI event carries at most one value");

 public:
  using Listener = std::function<void(P...)>;
  using ListenerId = std::uint64_t;

  std::vector<OperationBinding> bindings;  // from scene files; kept by removeAllListeners

  ListenerId addListener(Listener listener) {
    listeners_.emplace_back(++lastId_, std::move(listener));
    return lastId_;
  }
  void removeListener(ListenerId id) {
    std::erase_if(listeners_, [&](const auto& l) { return l.first == id; });
  }
  // Run-time listeners only.
  void removeAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  // A call may destroy the widget that owns this event, so the calls are copied first.
  void invoke(P... value) const {
    const std::vector<OperationBinding> calls = bindings;
    std::vector<Listener> listeners;
    listeners.reserve(listeners_.size());
    for (const auto& l : listeners_) listeners.push_back(l.second);
    for (OperationBinding b : calls) {
      if constexpr (sizeof...(P) == 1) {
        if (std::holds_alternative<std::monostate>(b.arg)) b.arg = Arg(value...);
      }
      if (!b.call()) {
        logWarning("UI binding '{}' reached nothing (its target is gone or lost the operation)",
                   b.operation);
      }
    }
    for (const Listener& l : listeners) {
      if (l) l(value...);
    }
  }

 private:
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId lastId_ = 0;
};

// A single binding object or a list of them.
template <class... P>
struct FieldCodec<UIEvent<P...>> {
  static bool read(UIEvent<P...>& out, const Value& v, const FieldContext& ctx,
                   std::string& error) {
    std::vector<OperationBinding> bindings;
    if (v.isList()) {
      if (!FieldCodec<std::vector<OperationBinding>>::read(bindings, v, ctx, error)) return false;
    } else {
      OperationBinding b;
      if (!FieldCodec<OperationBinding>::read(b, v, ctx, error)) return false;
      bindings.push_back(std::move(b));
    }
    out.bindings = std::move(bindings);
    return true;
  }
};

}  // namespace engine
