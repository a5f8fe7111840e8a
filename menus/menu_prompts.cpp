#include "menus/menu_prompts.h"

#include "engine/core/data_path.h"
#include "engine/scene/scene_file.h"
#include "menus/consent.h"
#include "menus/dialog_box.h"
#include "profile/game_configuration.h"

namespace kestrel {

void MenuPrompts::reflect(engine::TypeBuilder& t) {
  t.field("dialogTemplate", &MenuPrompts::dialogTemplate)
      .field("CanvasObj", &MenuPrompts::CanvasObj)
      .field("askOnStart", &MenuPrompts::askOnStart)
      .operation("ShowRateUsPopUp", &MenuPrompts::ShowRateUsPopUp)
      .operation("ShowIPPermissionPopUp", &MenuPrompts::ShowIPPermissionPopUp)
      .operation("AskConsent", &MenuPrompts::AskConsent);
}

void MenuPrompts::start() {
  if (askOnStart && !consentReceived()) AskConsent();
}

DialogBox* MenuPrompts::show(const std::string& name, const std::string& heading,
                             const std::string& instruction) {
  if (current_) return nullptr;  // one dialog at a time
  engine::GameObject& parent = CanvasObj ? *CanvasObj : gameObject();
  const engine::BuildResult built = engine::instantiateTemplate(
      gameObject().scene(), engine::dataPath(dialogTemplate), &parent.transform());
  DialogBox* dialog = built.ok && built.root ? built.root->getComponent<DialogBox>() : nullptr;
  if (!dialog) {
    engine::logError("MenuPrompts '{}': no dialog from '{}': {}", this->name(), dialogTemplate,
                     built.ok ? "the template has no DialogBox" : built.error);
    if (built.root) engine::destroy(built.root);
    return nullptr;
  }
  dialog->SetPopUpDetails(name, heading, "Yes", "No", instruction, "", "");
  current_ = dialog;
  return dialog;
}

void MenuPrompts::ShowRateUsPopUp() {
  if (GameConfiguration::getStringGameKeyValue("RateUsClicked") == "true") {
    engine::logInfo("User has rated this app, No need to show this pop up any more");
    return;
  }
  show("RateUsPopUp", "Will you Rate Us?",
       "You might have liked our game, tap on YES and give us a review.");
}

void MenuPrompts::ShowIPPermissionPopUp() {
  if (GameConfiguration::getStringGameKeyValue("IPPermission") == "true") {
    engine::logInfo("IPPermission has been set, No need to show this pop up any more");
    return;
  }
  show("IPPermission", "User Permissions..!",
       "We are collecting your ip address for analytics purpose, Do you want us to allow this?");
}

void MenuPrompts::AskConsent() {
  DialogBox* dialog = show("AgePopUp", "Age Verification", "Are you under 16?");
  if (!dialog) return;
  // 16 or over: the data permission is asked next.
  dialog->onAnswered = [this](bool under16) {
    current_ = nullptr;
    if (!under16) ShowIPPermissionPopUp();
  };
}

}  // namespace kestrel
