#pragma once
// The level selection: which of the ten missions are unlocked, the chosen one
// (stored as "SelectedLevel" for the gameplay scene) and "next" to loading.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Button;
}

namespace kestrel {

struct LevelItem {
  std::string lvlName;
  engine::Ref<engine::GameObject> levelGameObject;    // carries a Button and an Image
  engine::Ref<engine::GameObject> levelSelectedGlow;  // shown on the chosen entry
  int32_t lvlIndex = 0;
  std::string levelNo;
};

class UILevelSelection : public engine::Component {
  KESTREL_COMPONENT(UILevelSelection)

 public:
  static constexpr int kHandledLevels = 10;

  std::vector<LevelItem> levels;
  engine::Ref<engine::Button> btnNext;
  std::string lockedSprite = "lock";
  std::string unlockedSprite = "rounded_panel";
  engine::Color lockedColor = engine::Color::white();
  engine::Color unlockedColor = engine::Color::white();

  void openLevelsButton();
  // Chooses entry `val`, kept within the unlocked entries that exist.
  void selectBtn(int val);
  void onNext();
  // The highest entry that may be chosen now.
  int lastSelectable() const;
  int selected() const { return selected_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;

 private:
  int selected_ = -1;
};

}  // namespace kestrel

namespace engine {
template <>
struct FieldCodec<kestrel::LevelItem> {
  static bool read(kestrel::LevelItem& out, const Value& v, const FieldContext& ctx,
                   std::string& error);
};
}  // namespace engine
