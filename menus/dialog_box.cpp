/*
 * Fills in a pop-up and carries out its answer. A setPopUpDetails overload names the object and
 * sets its texts and layout; a button press then looks at that name to decide what to store or
 * open, and close reports the answer and destroys the object. The name is therefore a key:
 * renaming a pop-up changes what its buttons do.
 */
#include "menus/dialog_box.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/consent.h"
#include "menus/menu_services.h"
#include "profile/game_configuration.h"

namespace kestrel {

namespace {

void setLabel(engine::Button* button, const std::string& text) {
  if (!button) return;
  if (auto* label = button->gameObject().getComponentInChildren<engine::Text>(true))
    label->text = text;
}

void moveX(engine::Component* c, float x) {
  if (!c) return;
  if (auto* rect = c->getComponent<engine::RectTransform>()) rect->anchoredPosition.x = x;
}

}  // namespace

void DialogBox::reflect(engine::TypeBuilder& t) {
  t.field("headingText", &DialogBox::headingText)
      .field("instructionText", &DialogBox::instructionText)
      .field("bottomLineText", &DialogBox::bottomLineText)
      .field("displayImage", &DialogBox::displayImage)
      .field("positiveButton", &DialogBox::positiveButton)
      .field("negativeButton", &DialogBox::negativeButton)
      .field("autoDestroy", &DialogBox::autoDestroy)
      .field("hasBottomLine", &DialogBox::hasBottomLine)
      .operation("PositiveButtonCallBack", &DialogBox::positiveButtonCallback)
      .operation("NegativeButtonCallBack", &DialogBox::negativeButtonCallback);
}

void DialogBox::awake() {
  if (positiveButton) positiveButton->onClick.addListener([this] { positiveButtonCallback(); });
  if (negativeButton) negativeButton->onClick.addListener([this] { negativeButtonCallback(); });
  // This path bypasses close, so a dialog that expires unanswered does not call onAnswered.
  if (autoDestroy) engine::destroy(&gameObject(), kAutoDestroyDelay);
}

void DialogBox::head(const std::string& popUpName, const std::string& heading,
                     const std::string& picture) {
  gameObject().setName(popUpName);
  if (headingText) headingText->text = heading;
  if (!picture.empty() && displayImage) {
    displayImage->gameObject().setActive(true);
    displayImage->sprite = picture;
    displayImage->setNativeSize();
    // With a picture, the existing positions are kept. Only a dialog without one has its texts
    // centred and its buttons put at -150 and 150.
    return;
  }
  if (displayImage) displayImage->gameObject().setActive(false);
  moveX(instructionText.get(), 0);
  moveX(headingText.get(), 0);
  moveX(positiveButton.get(), -150);
  moveX(negativeButton.get(), 150);
}

void DialogBox::setPopUpDetails(const std::string& popUpName, const std::string& heading,
                                const std::string& positiveButtonText,
                                const std::string& negativeButtonText,
                                const std::string& instruction, const std::string& picture,
                                const std::string& bottomLine) {
  head(popUpName, heading, picture);
  if (instructionText) instructionText->text = instruction;
  if (bottomLineText) {
    // Only this overload touches the bottom line, so with the others it stays as it was set up.
    bottomLineText->gameObject().setActive(hasBottomLine);
    if (hasBottomLine) bottomLineText->text = bottomLine;
  }
  setLabel(positiveButton.get(), positiveButtonText);
  setLabel(negativeButton.get(), negativeButtonText);
}

// Must run after head, which may have moved the positive button to -150; here it goes to the
// centre to stand alone.
void DialogBox::oneButton(const std::string& positiveButtonText) {
  if (negativeButton) negativeButton->gameObject().setActive(false);
  moveX(positiveButton.get(), 0);
  setLabel(positiveButton.get(), positiveButtonText);
}

void DialogBox::setPopUpDetails(const std::string& popUpName, const std::string& heading,
                                const std::string& positiveButtonText,
                                const std::string& instruction, const std::string& picture) {
  head(popUpName, heading, picture);
  oneButton(positiveButtonText);
  if (instructionText) instructionText->text = instruction;
}

// The fourth string here is the picture, while in the five-string overload it is the instruction,
// so dropping an argument compiles but changes its meaning.
void DialogBox::setPopUpDetails(const std::string& popUpName, const std::string& heading,
                                const std::string& positiveButtonText, const std::string& picture) {
  head(popUpName, heading, picture);
  oneButton(positiveButtonText);
  if (instructionText) instructionText->gameObject().setActive(false);
}

void DialogBox::close(bool positive) {
  // A second press in the same frame (both buttons, or a double tap) is one answer.
  if (answered_) return;
  // Set before the callback runs, so an onAnswered that calls close again returns at once.
  answered_ = true;
  if (onAnswered) onAnswered(positive);
  engine::destroy(&gameObject());
}

void DialogBox::positiveButtonCallback() {
  // Checked here as well as in close, because the answer is stored before close is reached.
  if (answered_) return;
  const std::string& kind = name();
  if (kind == "RateUsPopUp") {
    MenuServices& services = runtime().system<MenuServices>();
    services.openPage(services.os().buildSettings().ownStorePage());
    GameConfiguration::setStringGameKeyValue("RateUsClicked", "true");
  } else if (kind == "AgePopUp") {
    // The positive button means under 16, so it leads to consent being refused, not given.
    answerAgeCheck(runtime(), true);
  } else if (kind == "IPPermission") {
    answerDataPermission(runtime(), true);
  }
  close(true);
}

void DialogBox::negativeButtonCallback() {
  if (answered_) return;
  const std::string& kind = name();
  // A rating pop-up has no case here: declining it stores nothing and only closes the dialog.
  if (kind == "AgePopUp")
    answerAgeCheck(runtime(), false);
  else if (kind == "IPPermission")
    answerDataPermission(runtime(), false);
  close(false);
}

}  // namespace kestrel
