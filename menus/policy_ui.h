#pragma once
// Privacy-policy buttons: PolicyUI opens the page of the publishing account
// the build belongs to, PolicyUIButton the build's one fixed page.
#include <cstdint>

#include "engine/core/component.h"

namespace kestrel {

// None, then the nine publishing accounts.
enum class Accounts : int32_t { None = 0 };
inline constexpr int32_t kAccountCount = 10;

class PolicyUI : public engine::Component {
  KESTREL_COMPONENT(PolicyUI)

 public:
  Accounts accountName = Accounts::None;

  // False when the account has no page (None, or an address the build lacks).
  bool privacyPolicyBtn();

  static void reflect(engine::TypeBuilder& t);
};

class PolicyUIButton : public engine::Component {
  KESTREL_COMPONENT(PolicyUIButton)

 public:
  bool privacyPolicyBtn();

  static void reflect(engine::TypeBuilder& t);
};

}  // namespace kestrel
