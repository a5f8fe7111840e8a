#pragma once
// The prompt dialogs of the menu, each a DialogBox made from a template under
// the prompts canvas: the age check and then the data permission until they
// are answered, and the rating dialog on request.
#include <string>

#include "engine/core/component.h"

namespace kestrel {

class DialogBox;

class MenuPrompts : public engine::Component {
  KESTREL_COMPONENT(MenuPrompts)

 public:
  std::string dialogTemplate = "templates/menus/dialog_box.json";
  engine::Ref<engine::GameObject> canvasObj;  // where dialogs go; empty: this object
  bool askOnStart = true;

  void showRateUsPopUp();
  void showIpPermissionPopUp();
  void askConsent();
  // The dialog on screen, or null.
  DialogBox* current() const { return current_.get(); }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;

 private:
  DialogBox* show(const std::string& name, const std::string& heading,
                  const std::string& instruction);

  engine::Ref<DialogBox> current_;
};

}  // namespace kestrel
