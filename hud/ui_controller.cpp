#include "hud/ui_controller.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ads/ads_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"

namespace kestrel {

namespace {

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

void setText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->text = std::move(value);
}

}  // namespace

void UIController::reflect(engine::TypeBuilder& t) {
  t.field("hudParent", &UIController::hudParent)
      .field("levelStartParent", &UIController::levelStartParent)
      .field("startMissionBtn", &UIController::startMissionBtn)
      .field("missionCompleteParent", &UIController::missionCompleteParent)
      .field("hpParent", &UIController::hpParent)
      .field("gameOverParent", &UIController::gameOverParent)
      .field("hintMenuParent", &UIController::hintMenuParent)
      .field("hintBtnObj", &UIController::hintBtnObj)
      .field("hintDeatilObj", &UIController::hintDetailObj)
      .field("hintDetailText", &UIController::hintDetailText)
      .field("missionDetailText", &UIController::missionDetailText)
      .field("buttonParent", &UIController::buttonParent)
      .field("totalRewardText", &UIController::totalRewardText)
      .field("enemiesKilledVal", &UIController::enemiesKilledVal)
      .field("headShotsVal", &UIController::headShotsVal)
      .field("healthRemainingVal", &UIController::healthRemainingVal)
      .field("enemiesKilledBonus", &UIController::enemiesKilledBonus)
      .field("headShotsBonus", &UIController::headShotsBonus)
      .field("healthRemainingBonus", &UIController::healthRemainingBonus)
      .field("loadingScreen", &UIController::loadingScreen)
      .field("flashbangBtn", &UIController::flashbangBtn)
      .field("grenadeBtn", &UIController::grenadeBtn)
      .field("ammoText", &UIController::ammoText)
      .field("ammoFillImage", &UIController::ammoFillImage)
      .field("HPText", &UIController::HPText)
      .field("grenadeCountText", &UIController::grenadeCountText)
      .field("flashbangCountText", &UIController::flashbangCountText)
      .field("headShotEffect", &UIController::headShotEffect)
      .field("pauseMenuParent", &UIController::pauseMenuParent)
      .field("btnClick", &UIController::btnClick)
      .field("doubleRewardBtn", &UIController::doubleRewardBtn)
      .field("gc", &UIController::gc)
      .field("enemyCount", &UIController::enemyCount)
      .operation("showHud", &UIController::showHud)
      .operation("showGrenadeBtns", &UIController::showGrenadeBtns)
      .operation("hideGrenadeBtns", &UIController::hideGrenadeBtns)
      .operation("showPauseMenu", &UIController::showPauseMenu)
      .operation("hidePauseMenu", &UIController::hidePauseMenu)
      .operation("doubleReward", &UIController::doubleReward)
      .operation("playVideoAd", &UIController::playVideoAd)
      .operation("playVideoAdOnComplete", &UIController::playVideoAd)
      .operation("loadMainMenu", &UIController::loadMainMenu)
      .operation("restartLevel", &UIController::restartLevel);
}

UIController* UIController::current(engine::Runtime& runtime) {
  return runtime.published<UIController>();
}

void UIController::awake() {
  runtime().publish(*this);
  GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
}

engine::TimedRoutine UIController::showLevelStartDetails(std::string message) {
  setText(missionDetailText, std::move(message));
  if (startMissionBtn) startMissionBtn->transform().setLocalScale(engine::Vector3::zero());
  co_await engine::waitSeconds(kLevelStartPanelDelay);
  setActive(levelStartParent, true);
  co_await engine::waitSeconds(kStartButtonDelay);
  if (startMissionBtn) {
    startMissionBtn->setActive(true);
    runtime().system<engine::TweenSystem>().scaleTo(*startMissionBtn, engine::Vector3::one(),
                                                    kStartButtonGrow, engine::Ease::OutBack);
  }
}

engine::TimedRoutine UIController::showHud() {
  setActive(levelStartParent, false);
  setActive(hudParent, true);
  co_await engine::waitFrame();
}

void UIController::updateAmmoInfo(int bulletsLeft, int totalBullets) {
  setText(ammoText, std::to_string(bulletsLeft) + "/" + std::to_string(totalBullets));
  // An empty reserve shows an empty bar rather than a division by zero.
  if (ammoFillImage)
    ammoFillImage->setFillAmount(totalBullets != 0 ? static_cast<float>(bulletsLeft) /
                                                         static_cast<float>(totalBullets)
                                                   : 0.0f);
}

void UIController::updateHealth(int health) { setText(HPText, std::to_string(health)); }

void UIController::updateGrenadeCounter(int val) { setText(grenadeCountText, std::to_string(val)); }

void UIController::updateFlashCounter(int val) { setText(flashbangCountText, std::to_string(val)); }

void UIController::updateEnemyCount(int remaining) {
  // Kills past the total (a level with fewer enemies than it has) never read negative.
  setText(enemyCount, std::to_string(std::max(0, remaining)));
}

void UIController::showGrenadeBtns() {
  setActive(grenadeBtn, true);
  setActive(flashbangBtn, true);
}

void UIController::hideGrenadeBtns() {
  setActive(grenadeBtn, false);
  setActive(flashbangBtn, false);
}

void UIController::headShotEffectShow() { setActive(headShotEffect, true); }

void UIController::showPauseMenu() {
  setActive(hudParent, false);
  setActive(pauseMenuParent, true);
}

void UIController::hidePauseMenu() {
  setActive(hudParent, true);
  setActive(pauseMenuParent, false);
}

void UIController::showHintDetails(const std::string& hintText) {
  setText(hintDetailText, hintText);
  setActive(hintBtnObj, false);
  setActive(hintDetailObj, true);
}

void UIController::playClick() {
  if (btnClick && btnClick->isActiveAndEnabled()) btnClick->play();
}

engine::TimedRoutine UIController::showMissionCompleteUI(int enemiesKilled, int enemiesReward,
                                                         int headShots, int headshotsReward,
                                                         int healthRemaining,
                                                         int healthBonusReward) {
  return missionComplete({enemiesKilled, enemiesReward, headShots, headshotsReward, healthRemaining,
                          healthBonusReward});
}

engine::TimedRoutine UIController::missionComplete(MissionResult result) {
  ++missionCompleteShown_;
  lastResult_ = result;
  setActive(hudParent, false);
  co_await engine::waitSeconds(2);
  setActive(missionCompleteParent, true);
  setText(enemiesKilledVal, std::to_string(result.enemiesKilled));
  setText(enemiesKilledBonus, std::to_string(result.enemiesReward));
  setText(headShotsVal, std::to_string(result.headShots));
  setText(headShotsBonus, std::to_string(result.headshotsReward));
  setText(healthRemainingVal, std::to_string(result.healthRemaining) + "%");
  setText(healthRemainingBonus, std::to_string(result.healthBonusReward));
  co_await engine::waitSeconds(2);
  const int total = result.total();
  setText(totalRewardText, std::to_string(total));
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
  setActive(buttonParent, true);
  if (doubleRewardBtn) doubleRewardBtn->interactable = true;
  GameConfiguration::setVariableIntegerGameKeyValue(GameConfiguration::gameCashKey, total);
  totalRewardEarned = total;
  // In 64 bits and clamped: a stored level at the top must not wrap to a negative.
  const std::int64_t v =
      GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameSelectedLevel);
  GameConfiguration::setVariableIntegerGameKeyValue(GameConfiguration::gameSelectedLevel, 1);
  const std::int64_t reached = std::min<std::int64_t>(v + 2, INT32_MAX);
  if (reached > GameConfiguration::getIntegerGameKeyValue("TotalLevelClear"))
    GameConfiguration::setIntegerGameKeyValue("TotalLevelClear", static_cast<int32_t>(reached));
  co_await engine::waitFrame();
}

void UIController::showGameOver() {
  ++gameOverShown_;
  setActive(hudParent, false);
  setActive(gameOverParent, true);
  Globals::levelsFailedOnTrot = (Globals::levelsFailedOnTrot + 1) % 4;
  callLater("playVideoAd", 1.1f);
}

void UIController::doubleReward() {
  const int paid = totalRewardEarned;
  totalRewardEarned = 2 * paid;
  setText(totalRewardText, std::to_string(totalRewardEarned));
  GameConfiguration::setVariableIntegerGameKeyValue(GameConfiguration::gameCashKey, paid);
  if (doubleRewardBtn) doubleRewardBtn->interactable = false;
}

void UIController::playVideoAd() {
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
}

void UIController::leaveFor(const char* scene) {
  playClick();
  runtime().time().setTimeScale(1);
  setActive(loadingScreen, true);
  runtime().system<engine::SceneManager>().loadScene(scene);
}

void UIController::loadMainMenu() { leaveFor("MainMenu"); }

void UIController::restartLevel() { leaveFor("Gameplay"); }

}  // namespace kestrel
