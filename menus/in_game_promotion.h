#pragma once
// A button that advertises another game of the studio: it settles on one
// picked at random (Static) or cycles through them all (Dynamic), and opens
// the shown game's store page when pressed. With no games listed in the scene
// it takes the build settings' promoted games.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Button;
}

namespace kestrel {

enum class PromotionType : int32_t { Static = 0, Dynamic = 1 };

struct GameAttributes {
  std::string sprIcon;
  std::string strLink;
  std::string title;
};

class InGamePromotion : public engine::Component {
  KESTREL_COMPONENT(InGamePromotion)

 public:
  static constexpr float kFirstDelay = 1;     // s before the first game shows
  static constexpr float kStaticReveal = 5;   // s more before a Static button takes touches
  static constexpr float kCycleShowTime = 3;  // s per game when cycling

  PromotionType mode = PromotionType::Dynamic;
  std::vector<GameAttributes> games;
  engine::Ref<engine::Button> btnGame;
  std::string defaultIcon = "star";
  std::string strLink;  // what a press opens now

  void init();
  void onGame();
  // The game shown now, or -1.
  int shownIndex() const { return shown_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override { init(); }

 private:
  engine::TimedRoutine staticRoutine();
  engine::TimedRoutine cyclingRoutine();
  void showGame(int index);

  int shown_ = -1;
};

}  // namespace kestrel

namespace engine {
template <>
struct FieldCodec<kestrel::PromotionType> {
  static bool read(kestrel::PromotionType& out, const Value& v, const FieldContext&,
                   std::string& error);
};
template <>
struct FieldCodec<kestrel::GameAttributes> {
  static bool read(kestrel::GameAttributes& out, const Value& v, const FieldContext& ctx,
                   std::string& error);
};
}  // namespace engine
