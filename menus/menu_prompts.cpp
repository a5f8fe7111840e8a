/*
 * Opens the menu's yes/no dialogs one at a time. Each prompt goes through show(), which builds the
 * template, fills in the texts and keeps the dialog in current_. The rating and permission prompts
 * first check a stored profile value and stay away once it is "true". The age check chains to the
 * permission prompt through the dialog's onAnswered.
 */
#include "menus/menu_prompts.h"

#include "engine/core/data_path.h"
#include "engine/scene/scene_file.h"
#include "menus/consent.h"
#include "menus/dialog_box.h"
#include "profile/game_configuration.h"

namespace kestrel {

void MenuPrompts::reflect(engine::TypeBuilder& t) {
  t.field("dialogTemplate", &MenuPrompts::dialogTemplate)
      .field("CanvasObj", &MenuPrompts::canvasObj)
      .field("askOnStart", &MenuPrompts::askOnStart)
      .operation("ShowRateUsPopUp", &MenuPrompts::showRateUsPopUp)
      .operation("ShowIPPermissionPopUp", &MenuPrompts::showIpPermissionPopUp)
      .operation("AskConsent", &MenuPrompts::askConsent);
}

void MenuPrompts::start() {
  if (askOnStart && !consentReceived()) askConsent();
}

DialogBox* MenuPrompts::show(const std::string& name, const std::string& heading,
                             const std::string& instruction) {
  // Callers must expect null: it means a dialog is already open or, further down, that the
  // template could not be used.
  if (current_) return nullptr;  // one dialog at a time
  engine::GameObject& parent = canvasObj ? *canvasObj : gameObject();
  const engine::BuildResult built = engine::instantiateTemplate(
      gameObject().scene(), engine::dataPath(dialogTemplate), &parent.transform());
  // Null both when the build failed and when the built root has no DialogBox; the log message
  // tells the two apart.
  DialogBox* dialog = built.ok && built.root ? built.root->getComponent<DialogBox>() : nullptr;
  if (!dialog) {
    engine::logError("MenuPrompts '{}': no dialog from '{}': {}", this->name(), dialogTemplate,
                     built.ok ? "the template has no DialogBox" : built.error);
    // A root without a DialogBox would otherwise stay on the canvas with nothing to close it.
    if (built.root) engine::destroy(built.root);
    return nullptr;
  }
  dialog->setPopUpDetails(name, heading, "Yes", "No", instruction, "", "");
  current_ = dialog;
  return dialog;
}

void MenuPrompts::showRateUsPopUp() {
  if (GameConfiguration::getStringGameKeyValue("RateUsClicked") == "true") {
    engine::logInfo("User has rated this app, No need to show this pop up any more");
    return;
  }
  show("RateUsPopUp", "Will you Rate Us?",
       "You might have liked our game, tap on YES and give us a review.");
}

void MenuPrompts::showIpPermissionPopUp() {
  if (GameConfiguration::getStringGameKeyValue("IPPermission") == "true") {
    engine::logInfo("IPPermission has been set, No need to show this pop up any more");
    return;
  }
  show("IPPermission", "User Permissions..!",
       "We are collecting your ip address for analytics purpose, Do you want us to allow this?");
}

void MenuPrompts::askConsent() {
  DialogBox* dialog = show("AgePopUp", "Age Verification", "Are you under 16?");
  if (!dialog) return;
  // 16 or over: the data permission is asked next.
  dialog->onAnswered = [this](bool under16) {
    // Must come before the next prompt: show() refuses to open a dialog while current_ is set.
    current_ = nullptr;
    if (!under16) showIpPermissionPopUp();
  };
}

}  // namespace kestrel
