#pragma once
// A self-contained prompt made from a template: heading, instruction, an
// optional picture and bottom line, a positive and a negative button. Its
// object's name decides what the positive button does.
#include <functional>
#include <string>

#include "engine/core/component.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace kestrel {

class DialogBox : public engine::Component {
  KESTREL_COMPONENT(DialogBox)

 public:
  static constexpr float kAutoDestroyDelay = 2;  // s

  engine::Ref<engine::Text> headingText, instructionText, bottomLineText;
  engine::Ref<engine::Image> displayImage;
  engine::Ref<engine::Button> positiveButton, negativeButton;
  bool autoDestroy = false;
  bool hasBottomLine = false;
  // Run time: told which button closed the dialog (true: positive).
  std::function<void(bool positive)> onAnswered;

  // Two buttons; an empty picture hides the image and centres the rest.
  void setPopUpDetails(const std::string& popUpName, const std::string& heading,
                       const std::string& positiveButtonText, const std::string& negativeButtonText,
                       const std::string& instruction, const std::string& picture,
                       const std::string& bottomLine);
  // One button, with an instruction.
  void setPopUpDetails(const std::string& popUpName, const std::string& heading,
                       const std::string& positiveButtonText, const std::string& instruction,
                       const std::string& picture);
  // One button, no instruction.
  void setPopUpDetails(const std::string& popUpName, const std::string& heading,
                       const std::string& positiveButtonText, const std::string& picture);
  void positiveButtonCallback();
  void negativeButtonCallback();
  bool answered() const { return answered_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;

 private:
  void head(const std::string& popUpName, const std::string& heading, const std::string& picture);
  void oneButton(const std::string& positiveButtonText);
  void close(bool positive);

  bool answered_ = false;
};

}  // namespace kestrel
