#pragma once
// The boot scene's hand-over: loads the first playable scene when it starts.
#include <string>

#include "engine/core/component.h"

namespace kestrel {

class BootLoader : public engine::Component {
  KESTREL_COMPONENT(BootLoader)

 public:
  std::string scene = "MainMenu";

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
};

}  // namespace kestrel
