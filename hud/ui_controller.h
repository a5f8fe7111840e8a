#pragma once
// The in-mission screens: the level-start panel, the heads-up display, the
// pause, hint and map panels and the result screens with their rewards. It
// shows things and stores settings; the mission controller decides.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioSource;
class Button;
class Image;
class Slider;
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
  engine::Ref<engine::GameObject> levelClearHeading;
  engine::Ref<engine::GameObject> enemiesKilledRow;
  engine::Ref<engine::GameObject> headShotsRow;
  engine::Ref<engine::GameObject> healthBonusRow;
  engine::Ref<engine::GameObject> buttonParent;
  engine::Ref<engine::GameObject> totalRewardParent;
  engine::Ref<engine::GameObject> centerLine;
  engine::Ref<engine::Text> totalRewardText;
  engine::Ref<engine::Text> enemiesKilledVal;
  engine::Ref<engine::Text> headShotsVal;
  engine::Ref<engine::Text> healthRemainingVal;
  engine::Ref<engine::Text> enemiesKilledBonus;
  engine::Ref<engine::Text> headShotsBonus;
  engine::Ref<engine::Text> healthRemainingBonus;
  engine::Ref<engine::GameObject> hostageLevelCompleteParent;
  engine::Ref<engine::GameObject> loadingScreen;
  engine::Ref<engine::GameObject> timerObj;
  engine::Ref<engine::GameObject> flashbangBtn;
  engine::Ref<engine::GameObject> grenadeBtn;
  engine::Ref<engine::GameObject> flashBangInstructionPopup;
  engine::Ref<engine::Text> ammoText;
  engine::Ref<engine::Image> ammoFillImage;
  engine::Ref<engine::Text> HPText;
  engine::Ref<engine::Text> grenadeCountText;
  engine::Ref<engine::Text> flashbangCountText;
  engine::Ref<engine::GameObject> headShotEffect;
  engine::Ref<engine::GameObject> bombBtn;
  engine::Ref<engine::GameObject> plantBombCompletedParent;
  engine::Ref<engine::GameObject> pauseMenuParent;
  engine::Ref<engine::AudioSource> btnClick;
  engine::Ref<engine::AudioSource> counterSound;
  int totalRewardEarned = 0;
  engine::Ref<engine::Button> doubleRewardBtn;
  engine::Ref<engine::Slider> sensitivityslider;
  engine::Ref<engine::GameObject> gc;  // the mission controller's object
  engine::Ref<engine::Image> soundsImg;
  std::string soundsOn = "sound_on";
  std::string soundsOff = "sound_off";
  // The object whose look re-reads the stored sensitivity ("updateSensitivity").
  engine::Ref<engine::GameObject> smoothMouseLook;
  engine::Ref<engine::Button> autoAimBtn;
  engine::Ref<engine::GameObject> fireButton;
  std::string autoShoot = "auto_shoot";
  std::string notAutoShoot = "crosshair";
  bool isAutoAim = false;
  engine::Ref<engine::Text> enemyCount;
  engine::Ref<engine::GameObject> rewardedgrenade;

  // The scene's HUD (the last one woken), or null.
  static UIController* current(engine::Runtime& runtime);

  static constexpr float kLevelStartPanelDelay = 1.5f;  // s after the scene starts
  static constexpr float kStartButtonDelay = 2.5f;      // s after the panel
  static constexpr float kStartButtonGrow = 0.3f;       // s
  static constexpr float kGrowIn = 0.2f;                // s, each result row
  static constexpr float kKillCountRate = 500;          // reward per second
  static constexpr float kHealthCountRate = 100;        // reward per second
  static constexpr float kGameOverAdDelay = 1.1f;       // s
  static constexpr int kBombCountdown = 15;             // s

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
  // One button with its count.
  void showGrenadeButton(bool shown);
  void showFlashBangButton(bool shown);
  void headShotEffectShow();
  void showPauseMenu();
  void hidePauseMenu();
  void showHintDetails(const std::string& hintText);
  void showHintAndTimer();
  // The countdown as the planted bomb's: 15 seconds to get clear.
  void showBombTimer();
  void showBombBtn();
  void enableBombBtn();
  void hideBombBtn();
  void playClick();

  // ---- HUD buttons ----
  void autoAimPress();
  void sensitivitySliderOnClick();
  void soundsBtnOnClick();
  void setUpSound();
  // Opens map MapId of the mission controller's maps; a negative id, one past
  // the end or an empty entry shows the no-map panel instead.
  void onClickMap(int mapId);
  // The map of the level being played (the map button).
  void onClickLevelMap();
  void onClickMapCross();
  // The mission's map views and no-map panel, and which map the level being
  // played opens (-1: none).
  void setMaps(std::vector<engine::Ref<engine::GameObject>> maps,
               engine::Ref<engine::GameObject> noMapPanel, int levelMap);
  void setUpHudButton();
  void showFlashBangInstructions();
  void gotFlashBangInstructions();

  // ---- results ----
  engine::TimedRoutine showMissionCompleteUI(int enemiesKilled, int enemiesReward, int headShots,
                                             int headshotsReward, int healthRemaining,
                                             int healthBonusReward);
  void showGameOver();
  void showHostageLevelComplete();
  void showBombLevelCleared();
  void doubleReward();
  void addGrenadeReward();
  void onRewardedVideoCallback(const std::string& placement);
  void playVideoAd();

  // ---- leaving ----
  void loadMainMenu();
  void restartLevel();

  // How many mission-complete presentations ran, and with what.
  int missionCompleteShown() const { return missionCompleteShown_; }
  const MissionResult& lastResult() const { return lastResult_; }
  int gameOverShown() const { return gameOverShown_; }
  // The mission-complete reward was paid (once per mission).
  bool rewardPaid() const { return rewardPaid_; }
  bool grenadeOfferSubscribed() const { return grenadeSubscription_ != 0; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;
  void onDestroy() override;

 private:
  engine::TimedRoutine missionComplete(MissionResult result);
  engine::TimedRoutine countUpTo(int target, float rate);
  void growIn(engine::GameObject* object);
  void payReward(int total);
  void showShootMode(bool manual);
  void leaveFor(const char* scene);
  void dropGrenadeOffer();
  void refreshGrenadeOffer();
  engine::GameObject* mapHolder(engine::GameObject* view) const;
  bool resultShown() const;

  MissionResult lastResult_;
  int missionCompleteShown_ = 0;
  int gameOverShown_ = 0;
  int shownTotal_ = 0;
  bool rewardPaid_ = false;
  bool rewardDoubled_ = false;
  std::uint64_t grenadeSubscription_ = 0;  // the video asked for, until it pays or goes
  bool grenadeOfferTaken_ = false;
  std::uint64_t autoAimListener_ = 0;
  std::vector<engine::Ref<engine::GameObject>> maps_;
  engine::Ref<engine::GameObject> noMap_;
  int levelMap_ = -1;
};

}  // namespace kestrel
