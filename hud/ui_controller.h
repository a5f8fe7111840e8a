#pragma once
// The in-mission screens: the level-start panel, the heads-up display, the
// pause and hint panels and the result screens. It shows things and stores
// settings; the mission controller decides.
#include <string>

#include "engine/core/component.h"

namespace engine {
class AudioSource;
class Button;
class Image;
class Text;
}  // namespace engine

namespace kestrel {

// What the last mission-complete presentation was given.
struct MissionResult {
  int enemiesKilled = 0;
  int enemiesReward = 0;
  int headShots = 0;
  int headshotsReward = 0;
  int healthRemaining = 0;
  int healthBonusReward = 0;
  int total() const { return enemiesReward + headshotsReward + healthBonusReward; }
};

class UIController : public engine::Component {
  KESTREL_COMPONENT(UIController)

 public:
  engine::Ref<engine::GameObject> hudParent;
  engine::Ref<engine::GameObject> levelStartParent;
  engine::Ref<engine::GameObject> startMissionBtn;
  engine::Ref<engine::GameObject> missionCompleteParent;
  engine::Ref<engine::GameObject> hpParent;
  engine::Ref<engine::GameObject> gameOverParent;
  engine::Ref<engine::GameObject> hintMenuParent;
  engine::Ref<engine::GameObject> hintBtnObj;
  engine::Ref<engine::GameObject> hintDetailObj;
  engine::Ref<engine::Text> hintDetailText;
  engine::Ref<engine::Text> missionDetailText;
  engine::Ref<engine::GameObject> buttonParent;
  engine::Ref<engine::Text> totalRewardText;
  engine::Ref<engine::Text> enemiesKilledVal;
  engine::Ref<engine::Text> headShotsVal;
  engine::Ref<engine::Text> healthRemainingVal;
  engine::Ref<engine::Text> enemiesKilledBonus;
  engine::Ref<engine::Text> headShotsBonus;
  engine::Ref<engine::Text> healthRemainingBonus;
  engine::Ref<engine::GameObject> loadingScreen;
  engine::Ref<engine::GameObject> flashbangBtn;
  engine::Ref<engine::GameObject> grenadeBtn;
  engine::Ref<engine::Text> ammoText;
  engine::Ref<engine::Image> ammoFillImage;
  engine::Ref<engine::Text> HPText;
  engine::Ref<engine::Text> grenadeCountText;
  engine::Ref<engine::Text> flashbangCountText;
  engine::Ref<engine::GameObject> headShotEffect;
  engine::Ref<engine::GameObject> pauseMenuParent;
  engine::Ref<engine::AudioSource> btnClick;
  int totalRewardEarned = 0;
  engine::Ref<engine::Button> doubleRewardBtn;
  engine::Ref<engine::GameObject> gc;  // the mission controller's object
  engine::Ref<engine::Text> enemyCount;

  // The scene's HUD (the last one woken), or null.
  static UIController* current(engine::Runtime& runtime);

  static constexpr float kLevelStartPanelDelay = 1.5f;  // s after the scene starts
  static constexpr float kStartButtonDelay = 2.5f;      // s after the panel
  static constexpr float kStartButtonGrow = 0.3f;       // s

  // ---- level start and HUD ----
  engine::TimedRoutine showLevelStartDetails(std::string message);
  engine::TimedRoutine showHud();
  void updateAmmoInfo(int bulletsLeft, int totalBullets);
  void updateHealth(int health);
  void updateGrenadeCounter(int val);
  void updateFlashCounter(int val);
  // The remaining enemies; never below 0.
  void updateEnemyCount(int remaining);
  void showGrenadeBtns();
  void hideGrenadeBtns();
  void headShotEffectShow();
  void showPauseMenu();
  void hidePauseMenu();
  void showHintDetails(const std::string& hintText);
  void playClick();

  // ---- results ----
  engine::TimedRoutine showMissionCompleteUI(int enemiesKilled, int enemiesReward, int headShots,
                                             int headshotsReward, int healthRemaining,
                                             int healthBonusReward);
  void showGameOver();
  void doubleReward();
  void playVideoAd();

  // ---- leaving ----
  void loadMainMenu();
  void restartLevel();

  // How many mission-complete presentations ran, and with what.
  int missionCompleteShown() const { return missionCompleteShown_; }
  const MissionResult& lastResult() const { return lastResult_; }
  int gameOverShown() const { return gameOverShown_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;

 private:
  engine::TimedRoutine missionComplete(MissionResult result);
  void leaveFor(const char* scene);

  MissionResult lastResult_;
  int missionCompleteShown_ = 0;
  int gameOverShown_ = 0;
};

}  // namespace kestrel
