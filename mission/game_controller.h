#pragma once
// Runs one mission of the gameplay scene from start to end: activates the
// chosen level, places the player, turns HUD buttons into input flags,
// refreshes the HUD every frame and ends the mission once, as won or lost.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {
class AudioSource;
}

namespace kestrel {

class LevelController;
class MobileInputController;
class UIController;
class FPSPlayer;
class PlayerWeapons;
class WeaponBehavior;

class GameController : public engine::Component {
  KESTREL_COMPONENT(GameController)

 public:
  enum class Outcome { None, MissionComplete, GameOver, HostageComplete, BombCleared };

  engine::Ref<engine::GameObject> genericPopup;
  std::vector<engine::Ref<WeaponBehavior>> weapons;  // by inventory slot
  engine::Ref<PlayerWeapons> playerWeapons;
  engine::Ref<MobileInputController> input;
  engine::Ref<LevelController> level;
  engine::Ref<engine::GameObject> mainPlayer;  // the rig's root
  engine::Ref<engine::GameObject> fpsPlayer;   // the body
  engine::Ref<UIController> ui;
  std::vector<engine::Ref<engine::GameObject>> levels;  // one per mission, in order
  int playerHP = 100;
  int headShots = 0;
  bool isGrenadeSelected = false;
  int mainGunIndex = 0;
  engine::Ref<engine::GameObject> falseEffectObj;
  int grenadeCount = 0;
  int flashCount = 0;
  std::vector<engine::Ref<engine::GameObject>> segments;
  std::vector<engine::Ref<engine::GameObject>> subsegments;
  engine::Ref<engine::AudioSource> music;
  std::vector<engine::AudioClipPtr> deathClips;
  std::vector<engine::Ref<engine::GameObject>> allMiniMaps;
  engine::Ref<engine::GameObject> noMap;
  engine::Ref<engine::GameObject> mapBtn;
  engine::Ref<engine::GameObject> noMapBtn;
  engine::Ref<engine::GameObject> shootBtn;
  std::vector<engine::AudioClipPtr> flashSound;
  engine::Ref<FPSPlayer> _fpsPlayer;
  bool isIconOnMapCreated = false;

  // The scene's mission controller (the first one woken), or null.
  static GameController* current(engine::Runtime& runtime);

  static constexpr float kMusicVolume = 0.4f;
  static constexpr float kMusicFadeRate = 0.5f;  // volume per second
  static constexpr float kFreezeDelay = 1.5f;    // s from game over to time scale 0

  // ---- mission end ----
  void setMissionCompleted();
  void setGameOver();
  // Claims the mission's one outcome; false when another already holds.
  bool claimOutcome(Outcome outcome);
  Outcome outcome() const { return outcome_; }
  bool missionOver() const { return outcome_ != Outcome::None; }
  void freezeGame();

  // ---- hits and damage ----
  void addHeadShot();
  void hitEnemy(float damage, engine::GameObject* enemyObj, engine::Vector3 direction);
  void takePlayerDamage(float damageVal);

  // ---- HUD buttons ----
  void startMissionOnClick();
  void onFireBtnDown();
  void onFireBtnUp();
  void selectMainGun();
  void throwGrenade(bool status);
  void selectBomb(int index);
  void reloadWeapon();
  void stopReload();
  void zooming();
  void crouch(bool status);
  void jump(bool status);
  void pauseGameOnClick();
  void resumeGameOnClick();
  void showHintOnClick();
  void hintGotItOnClick();
  void doubleRewardOnClick();
  void onRewardedVideoCallback(const std::string& placement);
  void onRewardVideoComplete(int value, const std::string& type);
  void setUpEnvironment();

  // ---- effects, map, music ----
  void customFlashBang();
  void showFlashEffect();
  void showGun();
  void createIconOnMap();
  engine::TimedRoutine fadeInMusic();
  engine::TimedRoutine fadeOutMusic();

  // ---- hostage and bomb objectives ----
  // Breaks the pipes of a hostage level once its molotov was thrown; false
  // when nothing happened.
  bool hitPipe();
  void setHostageLevelCompleted();
  void hostagesBurnt();
  void showHintMenu();
  void takePlayerInput();
  void showBombBtn();
  void enablePlantBomb();
  void plantBombOnClick();
  void changePlayerPosition();
  void detotanteBomb();
  void clearBombLevel();
  static constexpr float kSafeBlastDistance = 7;  // m from the planted bomb
  static constexpr float kBlastEnemyDamage = 100;
  static constexpr float kBlastPlayerDamage = 200;
  static constexpr float kAfterPlantDelay = 2;      // s to "ChangePlayerPosition"
  static constexpr float kClearBombLevelDelay = 2;  // s from a survived blast to the win

  // The level index the stored "SelectedLevel" selects, kept within the
  // levels there are (-1 when there are none).
  int selectedLevelIndex() const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  // The body and its vitals under `mainPlayer`, when the scene does not name them.
  void findPlayer();
  void refreshHud();
  void playClick();
  static void reflectObjectives(engine::TypeBuilder& t);
  // Environment lists shorter than the level number's switches need, named in the log.
  void checkSegments() const;
  // The bound keys and pad buttons the mission acts on itself: pause, map,
  // grenades (through the level's stock); the pointer is the player's only in play.
  void readBoundActions();

  Outcome outcome_ = Outcome::None;
  bool mapOpenedByKey_ = false;
};

}  // namespace kestrel
