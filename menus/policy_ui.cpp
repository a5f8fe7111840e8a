/*
 * Opens privacy policy pages from the build settings: PolicyUI picks one by account,
 * PolicyUIButton uses the single general address.
 */
#include "menus/policy_ui.h"

#include "menus/menu_services.h"

namespace kestrel {

void PolicyUI::reflect(engine::TypeBuilder& t) {
  t.field("accountName", &PolicyUI::accountName)
      .operation("PrivacyPolicyBtn", &PolicyUI::privacyPolicyBtn);
}

bool PolicyUI::privacyPolicyBtn() {
  const auto account = static_cast<int32_t>(accountName);
  // Zero and values outside the range stop here, before the number is used as an index.
  if (account <= 0 || account >= kAccountCount) return false;
  MenuServices& services = runtime().system<MenuServices>();
  const std::string& page =
      services.os().buildSettings().accountPrivacyPolicyUrls[static_cast<size_t>(account)];
  // An empty page returns false without reaching openPage(), so no warning is logged.
  return !page.empty() && services.openPage(page);
}

void PolicyUIButton::reflect(engine::TypeBuilder& t) {
  t.operation("PrivacyPolicyBtn", &PolicyUIButton::privacyPolicyBtn);
}

bool PolicyUIButton::privacyPolicyBtn() {
  MenuServices& services = runtime().system<MenuServices>();
  return services.openPage(services.os().buildSettings().privacyPolicyUrl);
}

}  // namespace kestrel
