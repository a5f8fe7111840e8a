// The result screens of UIController and the rewards they pay.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "ads/ads_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "profile/profile.h"

namespace kestrel {

namespace {

using GC = GameConfiguration;

// Scene references may be unset. This and setText skip an empty one, so a result screen runs on
// with the parts it has.
void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

void setText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->text = std::move(value);
}

}  // namespace

// The first two screens are tracked by counters because missionComplete raises its own about 2 s
// before its panel appears. The other two are judged by whether their panel is active.
bool UIController::resultShown() const {
  return missionCompleteShown_ > 0 || gameOverShown_ > 0 ||
         (hostageLevelCompleteParent && hostageLevelCompleteParent->activeSelf()) ||
         (plantBombCompletedParent && plantBombCompletedParent->activeSelf());
}

void UIController::growIn(engine::GameObject* object) {
  if (!object) return;
  // Scaled to zero before activation, so the object does not appear at full size first.
  object->transform().setLocalScale(engine::Vector3::zero());
  object->setActive(true);
  runtime().system<engine::TweenSystem>().scaleTo(*object, engine::Vector3::one(), kGrowIn,
                                                  engine::Ease::OutBack);
}

engine::TimedRoutine UIController::showMissionCompleteUI(int enemiesKilled, int enemiesReward,
                                                         int headShots, int headshotsReward,
                                                         int healthRemaining,
                                                         int healthBonusReward) {
  // The numbers are packed in MissionResult's field order, and missionComplete takes them by value
  // because the coroutine goes on after this call has returned.
  return missionComplete({enemiesKilled, enemiesReward, headShots, headshotsReward, healthRemaining,
                          healthBonusReward});
}

engine::TimedRoutine UIController::countUpTo(int target, float rate) {
  if (counterSound) counterSound->play();
  // The fraction lives in a float beside the int total. With a step of 0.5 per frame, adding to
  // the int alone would truncate back to the same number each time.
  float running = static_cast<float>(shownTotal_);
  while (shownTotal_ != target) {
    running =
        engine::math::moveTowards(running, static_cast<float>(target), rate * time().deltaTime());
    shownTotal_ = static_cast<int>(running);
    setText(totalRewardText, std::to_string(shownTotal_));
    if (shownTotal_ != target) co_await engine::waitFrame();
  }
  if (counterSound) counterSound->stop();
}

engine::TimedRoutine UIController::missionComplete(MissionResult result) {
  ++missionCompleteShown_;
  lastResult_ = result;
  shownTotal_ = 0;
  // The mission is won now: a game closed during the count-up has been paid
  // and the next mission unlocked. The panel only shows the sum.
  payReward(result.total());
  setActive(rewardedgrenade, false);
  setActive(hudParent, false);
  co_await engine::waitSeconds(2);
  setActive(missionCompleteParent, true);
  setText(enemiesKilledVal, std::to_string(result.enemiesKilled));
  setText(enemiesKilledBonus, std::to_string(result.enemiesReward));
  setText(headShotsVal, std::to_string(result.headShots));
  setText(headShotsBonus, std::to_string(result.headshotsReward));
  setText(healthRemainingVal, std::to_string(result.healthRemaining) + "%");
  setText(healthRemainingBonus, std::to_string(result.healthBonusReward));
  setText(totalRewardText, "0");
  co_await engine::waitSeconds(2);
  if (engine::GameObject* heading = levelClearHeading.get()) {
    heading->transform().setLocalScale(engine::Vector3::one() * 2.5f);
    heading->setActive(true);
    runtime().system<engine::TweenSystem>().scaleTo(*heading, engine::Vector3::one(), 0.05f,
                                                    engine::Ease::Linear);
  }
  co_await engine::waitSeconds(0.5f);
  growIn(totalRewardParent.get());
  co_await engine::waitSeconds(0.5f);
  growIn(centerLine.get());
  co_await engine::waitSeconds(0.4f);
  growIn(enemiesKilledRow.get());
  co_await engine::waitSeconds(0.2f);
  // shownTotal_ is 0 here, so the kill reward is itself the target. With rewards of 200, 50 and 80
  // the total counts to 200, jumps to 250 and counts on to 330.
  co_await countUpTo(result.enemiesReward, kKillCountRate);
  co_await engine::waitSeconds(0.3f);
  growIn(headShotsRow.get());
  co_await engine::waitSeconds(0.2f);
  shownTotal_ += result.headshotsReward;
  setText(totalRewardText, std::to_string(shownTotal_));
  co_await engine::waitSeconds(0.3f);
  growIn(healthBonusRow.get());
  co_await engine::waitSeconds(0.2f);
  co_await countUpTo(shownTotal_ + result.healthBonusReward, kHealthCountRate);
  co_await engine::waitSeconds(0.3f);
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
  growIn(buttonParent.get());
  // Enabled after the last count-up, because countUpTo would write over the doubled sum.
  if (doubleRewardBtn) doubleRewardBtn->interactable = true;
  co_await engine::waitFrame();
}

void UIController::payReward(int total) {
  // Once per mission; each write reaches the disk before the next.
  if (rewardPaid_) return;
  rewardPaid_ = true;
  // This setter is used as an addition to the stored value, unlike setIntegerGameKeyValue, which
  // replaces it; doubleReward depends on that difference.
  GC::setVariableIntegerGameKeyValue(GC::gameCashKey, total);
  totalRewardEarned = total;
  // In 64 bits and clamped: a stored level at the top must not wrap to a negative.
  const int64_t v = GC::getIntegerGameKeyValue(GC::gameSelectedLevel);
  // The level was read into v first, since this moves the selection on. With v = 4 the selection
  // becomes 5 and reached is 6.
  GC::setVariableIntegerGameKeyValue(GC::gameSelectedLevel, 1);
  const int64_t reached = std::min<int64_t>(v + 2, INT32_MAX);
  // Progress is only raised: with 9 stored, replaying level 4 gives 6 and writes nothing.
  if (reached > GC::getIntegerGameKeyValue("TotalLevelClear"))
    GC::setIntegerGameKeyValue("TotalLevelClear", static_cast<int32_t>(reached));
}

void UIController::doubleReward() {
  // However often the button or the video's reward comes, once per mission.
  if (rewardDoubled_) return;
  rewardDoubled_ = true;
  // The first payment is already stored, so only the same amount again is added. After 330 paid,
  // the screen shows 660 and the cash grows by another 330.
  const int paid = totalRewardEarned;
  totalRewardEarned = 2 * paid;
  setText(totalRewardText, std::to_string(totalRewardEarned));
  GC::setVariableIntegerGameKeyValue(GC::gameCashKey, paid);
  if (doubleRewardBtn) doubleRewardBtn->interactable = false;
}

void UIController::showGameOver() {
  ++gameOverShown_;
  // A countdown has nothing left to count once the mission is lost.
  setActive(timerObj, false);
  setActive(rewardedgrenade, false);
  setActive(hudParent, false);
  setActive(gameOverParent, true);
  // Successive failures run 1, 2, 3, 0 and around again.
  Globals::levelsFailedOnTrot = (Globals::levelsFailedOnTrot + 1) % 4;
  callLater("playVideoAd", kGameOverAdDelay);
}

void UIController::showHostageLevelComplete() {
  setActive(rewardedgrenade, false);
  setActive(hudParent, false);
  // Keeps the highest level cleared: finishing level 3 with 7 stored changes nothing. This screen,
  // like the bomb one, pays no reward here.
  if (GC::getIntegerGameKeyValue("LevelsCleared") < Globals::currentLevelNumber)
    GC::setIntegerGameKeyValue("LevelsCleared", Globals::currentLevelNumber);
  setActive(hostageLevelCompleteParent, true);
}

void UIController::showBombLevelCleared() {
  // Same steps as the hostage screen, with its own panel at the end.
  setActive(rewardedgrenade, false);
  setActive(hudParent, false);
  if (GC::getIntegerGameKeyValue("LevelsCleared") < Globals::currentLevelNumber)
    GC::setIntegerGameKeyValue("LevelsCleared", Globals::currentLevelNumber);
  setActive(plantBombCompletedParent, true);
}

void UIController::playVideoAd() {
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
}

void UIController::addGrenadeReward() {
  // A grenade granted on a result screen would be overwritten by the next
  // level's allowance: the offer stands only during play.
  if (resultShown() || grenadeOfferTaken_) return;
  // The video can outlast this controller, so the handlers hold a reference and test it before use
  // instead of capturing a bare pointer.
  engine::Ref<UIController> self = this;
  const AdsManager::HandlerId asked = AdsManager::requestRewardedVideo(
      runtime(),
      [self](const engine::AdsPlacement& p) {
        if (self) self->onRewardedVideoCallback(p.placementName);
      },
      [self] {
        // Forgetting the id makes onRewardedVideoCallback ignore a reward that arrives afterwards.
        if (self) self->grenadeSubscription_ = 0;
      });
  // A zero id means no request was made, and an earlier one still pending is kept.
  if (asked) grenadeSubscription_ = asked;
}

void UIController::onRewardedVideoCallback(const std::string& /*placement*/) {
  // Without an open request nothing is paid. The id is cleared before the grant, so one request
  // gives at most one grenade.
  if (!grenadeSubscription_) return;
  grenadeSubscription_ = 0;
  // The mission may have ended while the video played, so the test made when asking is repeated.
  if (resultShown()) return;
  GC::setIntegerGameKeyValue("Grenades", GC::getIntegerGameKeyValue("Grenades") + 1);
  grenadeOfferTaken_ = true;
  setActive(rewardedgrenade, false);
}

// The offer is up only while a video is there to watch for it: never without
// an ads manager, never on a result screen, and once a mission.
void UIController::refreshGrenadeOffer() {
  if (!rewardedgrenade) return;
  const AdsManager* ads = AdsManager::current(runtime());
  const bool offered = ads && ads->hasRewardedVideo() && !resultShown() && !grenadeOfferTaken_;
  // Switches the object only when its state differs, so repeated refreshes leave it alone.
  if (rewardedgrenade->activeSelf() != offered) rewardedgrenade->setActive(offered);
}

// Withdraws a pending request so its reward no longer reaches this controller. If the ads manager
// is already gone, clearing the id is enough, because the callback returns early on 0.
void UIController::dropGrenadeOffer() {
  if (!grenadeSubscription_) return;
  if (AdsManager* ads = AdsManager::current(runtime()))
    ads->removeRewardedVideoCallback(grenadeSubscription_);
  grenadeSubscription_ = 0;
}

}  // namespace kestrel
