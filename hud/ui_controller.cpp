/*
 * Switches the mission's panels and HUD widgets on and off, fills in their texts and stores the
 * settings the player changes there. awake publishes the component for current, and onEnable
 * brings the shoot mode, click sounds and sensitivity slider up to date. After that, calls come
 * from the mission code and from scene buttons bound to the operations named in reflect. A changed
 * setting is written to the store first, and then the widgets and objects that depend on it are
 * updated. Maps can be opened only after setMaps has handed them over.
 */
#include "hud/ui_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/ads_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"
#include "hud/timer_controller.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "profile/profile.h"

namespace kestrel {

namespace {

using GC = GameConfiguration;

// This helper and setText ignore an empty reference, so a scene may leave out panels or labels and
// the callers need no checks of their own.
void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

void setText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->text = std::move(value);
}

// Only the exact text "YES" means manual shooting; any other stored value counts as automatic.
bool manualShootStored() { return GC::getStringGameKeyValue("isManualShoot") == "YES"; }

}  // namespace

void UIController::reflect(engine::TypeBuilder& t) {
  // The quoted names are what scene bindings are matched against, so their spelling is part of the
  // scene data: "hintDeatilObj" and "healtBonusRow" differ from the members they fill. Correcting
  // one here alone would cut its binding. playVideoAd is reachable under two names.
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
      .field("levelClearHeading", &UIController::levelClearHeading)
      .field("enemiesKilledRow", &UIController::enemiesKilledRow)
      .field("headShotsRow", &UIController::headShotsRow)
      .field("healtBonusRow", &UIController::healthBonusRow)
      .field("buttonParent", &UIController::buttonParent)
      .field("totalRewardParent", &UIController::totalRewardParent)
      .field("centerLine", &UIController::centerLine)
      .field("totalRewardText", &UIController::totalRewardText)
      .field("enemiesKilledVal", &UIController::enemiesKilledVal)
      .field("headShotsVal", &UIController::headShotsVal)
      .field("healthRemainingVal", &UIController::healthRemainingVal)
      .field("enemiesKilledBonus", &UIController::enemiesKilledBonus)
      .field("headShotsBonus", &UIController::headShotsBonus)
      .field("healthRemainingBonus", &UIController::healthRemainingBonus)
      .field("hostageLevelCompleteParent", &UIController::hostageLevelCompleteParent)
      .field("loadingScreen", &UIController::loadingScreen)
      .field("timerObj", &UIController::timerObj)
      .field("flashbangBtn", &UIController::flashbangBtn)
      .field("grenadeBtn", &UIController::grenadeBtn)
      .field("flashBangInstructionPopup", &UIController::flashBangInstructionPopup)
      .field("ammoText", &UIController::ammoText)
      .field("ammoFillImage", &UIController::ammoFillImage)
      .field("HPText", &UIController::HPText)
      .field("grenadeCountText", &UIController::grenadeCountText)
      .field("flashbangCountText", &UIController::flashbangCountText)
      .field("headShotEffect", &UIController::headShotEffect)
      .field("bombBtn", &UIController::bombBtn)
      .field("plantBombCompletedParent", &UIController::plantBombCompletedParent)
      .field("pauseMenuParent", &UIController::pauseMenuParent)
      .field("btnClick", &UIController::btnClick)
      .field("counterSound", &UIController::counterSound)
      .field("doubleRewardBtn", &UIController::doubleRewardBtn)
      .field("sensitivityslider", &UIController::sensitivityslider)
      .field("gc", &UIController::gc)
      .field("soundsImg", &UIController::soundsImg)
      .field("soundsOn", &UIController::soundsOn)
      .field("soundsOff", &UIController::soundsOff)
      .field("smoothMouseLook", &UIController::smoothMouseLook)
      .field("autoAimBtn", &UIController::autoAimBtn)
      .field("fireButton", &UIController::fireButton)
      .field("autoShoot", &UIController::autoShoot)
      .field("notAutoShoot", &UIController::notAutoShoot)
      .field("enemyCount", &UIController::enemyCount)
      .field("rewardedgrenade", &UIController::rewardedgrenade)
      .operation("showHud", &UIController::showHud)
      .operation("showGrenadeBtns", &UIController::showGrenadeBtns)
      .operation("hideGrenadeBtns", &UIController::hideGrenadeBtns)
      .operation("showPauseMenu", &UIController::showPauseMenu)
      .operation("hidePauseMenu", &UIController::hidePauseMenu)
      .operation("AutoAimPress", &UIController::autoAimPress)
      .operation("sensitivitySliderOnClick", &UIController::sensitivitySliderOnClick)
      .operation("soundsBtnOnClick", &UIController::soundsBtnOnClick)
      .operation("OnClickMap", &UIController::onClickMap)
      .operation("OnClickLevelMap", &UIController::onClickLevelMap)
      .operation("OnClickMapCross", &UIController::onClickMapCross)
      .operation("setUpHUdButton", &UIController::setUpHudButton)
      .operation("gotFlashBangInstructions", &UIController::gotFlashBangInstructions)
      .operation("doubleReward", &UIController::doubleReward)
      .operation("addgrenadeReward", &UIController::addGrenadeReward)
      .operation("Instance_onRewardedVideoCallBack", &UIController::onRewardedVideoCallback)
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
  // Each HUD that wakes starts with manual shooting, whatever was stored before, so a press of the
  // toggle lasts only until the next HUD wakes.
  GC::setStringGameKeyValue("isManualShoot", "YES");
}

void UIController::onEnable() {
  showShootMode(manualShootStored());
  const auto sources = gameObject().getComponents<engine::AudioSource>();
  // The order of the audio sources on this object matters: the first is the click and the second
  // the counter. They replace whatever the scene had bound to these two fields; with no source, or
  // only one, the bound values stay.
  if (!sources.empty()) btnClick = sources[0];
  if (sources.size() > 1) counterSound = sources[1];
  // The menu's choice stays: showing it must not store it again.
  if (sensitivityslider)
    sensitivityslider->setValueWithoutNotify(
        Profile::store().getFloat(GC::sensitivityKey, GC::getFloatGameKeyValue("MySliderValue")));
  // A scene that binds the toggle already calls it; a second handler would undo each press.
  if (autoAimBtn && !autoAimListener_) {
    // The listener id also guards against repeats, since onEnable runs every time the HUD is
    // enabled: 0 means that no handler was added, and any other value keeps a second one from
    // being added.
    const auto& bound = autoAimBtn->onClick.bindings;
    const bool sceneBound = std::any_of(
        bound.begin(), bound.end(), [](const auto& b) { return b.operation == "AutoAimPress"; });
    if (!sceneBound) {
      // The handler holds a reference it can test instead of a bare this, so a press that arrives
      // after the HUD is gone does nothing.
      engine::Ref<UIController> self = this;
      autoAimListener_ = autoAimBtn->onClick.addListener([self] {
        if (self) self->autoAimPress();
      });
    }
  }
}

void UIController::update() { refreshGrenadeOffer(); }

void UIController::onDestroy() {
  dropGrenadeOffer();
  // The button may outlive this component, so the handler added in onEnable is taken off again.
  // Nothing is removed when the scene's own binding was used, because the id is then still 0.
  if (autoAimBtn && autoAimListener_) autoAimBtn->onClick.removeListener(autoAimListener_);
  autoAimListener_ = 0;
}

// ---------------------------------------------------------------- level start and HUD

engine::TimedRoutine UIController::showLevelStartDetails(std::string message) {
  // The message is taken by value, so the routine owns it however late its body runs. From the
  // start, the panel shows after 1.5 s, the button begins to grow at 4 s and reaches full size at
  // 4.3 s.
  setText(missionDetailText, std::move(message));
  // Shrunk before the panel appears; otherwise a button that is already active would stand there
  // at full size for the 2.5 s before its turn.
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
  // The HUD goes up before setUpHudButton runs, because on level 5 that call may hide it again in
  // favour of the flashbang instructions. The other way round, the HUD would come up together with
  // the popup.
  setActive(hudParent, true);
  // The grenade buttons come with the missions that teach them.
  setUpHudButton();
  co_await engine::waitFrame();
}

void UIController::updateAmmoInfo(int bulletsLeft, int totalBullets) {
  setText(ammoText, std::to_string(bulletsLeft) + "/" + std::to_string(totalBullets));
  // An empty reserve shows an empty bar rather than a division by zero.
  if (ammoFillImage) {
    // Both counts are converted before dividing, since whole-number division would give 0 for any
    // partly used amount: 12 of 30 fills 0.4 of the bar. More bullets than the total still gives
    // just a full bar.
    const float fill = totalBullets != 0
                           ? static_cast<float>(bulletsLeft) / static_cast<float>(totalBullets)
                           : 0.0f;
    ammoFillImage->setFillAmount(std::clamp(fill, 0.0f, 1.0f));
  }
}

// Health and the two throwable counters are printed as given; unlike the enemy count they are not
// held at 0, so the caller passes the value it wants shown.
void UIController::updateHealth(int health) { setText(HPText, std::to_string(health)); }

void UIController::updateGrenadeCounter(int val) { setText(grenadeCountText, std::to_string(val)); }

void UIController::updateFlashCounter(int val) { setText(flashbangCountText, std::to_string(val)); }

void UIController::updateEnemyCount(int remaining) {
  // Kills past the total (a level with fewer enemies than it has) never read negative.
  setText(enemyCount, std::to_string(std::max(0, remaining)));
}

// A count is the label of its button: it never shows under a button that is not there.
void UIController::showGrenadeButton(bool shown) {
  setActive(grenadeBtn, shown);
  if (grenadeCountText) grenadeCountText->gameObject().setActive(shown);
}

void UIController::showFlashBangButton(bool shown) {
  setActive(flashbangBtn, shown);
  if (flashbangCountText) flashbangCountText->gameObject().setActive(shown);
}

void UIController::showGrenadeBtns() {
  showGrenadeButton(true);
  showFlashBangButton(true);
}

void UIController::hideGrenadeBtns() {
  showGrenadeButton(false);
  showFlashBangButton(false);
}

void UIController::headShotEffectShow() { setActive(headShotEffect, true); }

void UIController::showPauseMenu() {
  // The slider and sound icon are refreshed while the menu is still hidden, so it opens showing
  // the stored settings. The time scale is not touched here; stopping the game is up to the
  // caller.
  setActive(hudParent, false);
  if (sensitivityslider)
    sensitivityslider->setValueWithoutNotify(Profile::store().getFloat(GC::sensitivityKey, 0.5f));
  setUpSound();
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
  // The panel holding the hint comes up over the HUD; time stands still behind it.
  setActive(hudParent, false);
  setActive(hintMenuParent, true);
}

void UIController::showHintAndTimer() {
  // The panel opens on its reveal button even after the hint was read once.
  setActive(hintBtnObj, true);
  setActive(hintDetailObj, false);
  setActive(hintMenuParent, true);
  setActive(hudParent, false);
  // Enabling the timer's panel is what starts its count, through TimerController::onEnable. The
  // timer keeps the total and text it already has.
  setActive(timerObj, true);
}

// The values are written before the panel is shown, because enabling it runs restart, which copies
// totalTime and draws the first label at once. Set afterwards, the count would begin from the old
// total. detonateBomb also selects which message goes to the mission controller at the end.
void UIController::showBombTimer() {
  auto* timer = timerObj ? timerObj->getComponent<TimerController>() : nullptr;
  if (timer) {
    timer->detonateBomb = true;
    timer->totalTime = kBombCountdown;
    timer->addtionalText = " to move away from the bomb";
  }
  // A panel already up is not enabled again, so it is told to start over.
  if (timer && timerObj->activeInHierarchy())
    timer->restart();
  else
    setActive(timerObj, true);
}

void UIController::showBombBtn() {
  // The button appears greyed out and cannot be pressed until enableBombBtn is called, so showing
  // it again also locks it again.
  setActive(bombBtn, true);
  if (auto* button = bombBtn ? bombBtn->getComponent<engine::Button>() : nullptr)
    button->interactable = false;
}

void UIController::enableBombBtn() {
  if (auto* button = bombBtn ? bombBtn->getComponent<engine::Button>() : nullptr)
    button->interactable = true;
}

void UIController::hideBombBtn() { setActive(bombBtn, false); }

void UIController::playClick() {
  // A missing, inactive or disabled source just leaves the press silent.
  if (btnClick && btnClick->isActiveAndEnabled()) btnClick->play();
}

// ---------------------------------------------------------------- HUD buttons

void UIController::showShootMode(bool manual) {
  // Changes only what is shown and isAutoAim; storing the mode is left to the callers. Manual mode
  // shows the notAutoShoot sprite and the fire button, automatic mode the autoShoot sprite and no
  // fire button.
  isAutoAim = !manual;
  if (autoAimBtn)
    if (auto* icon = autoAimBtn->getComponent<engine::Image>())
      icon->sprite = manual ? notAutoShoot : autoShoot;
  setActive(fireButton, manual);
}

void UIController::autoAimPress() {
  // The stored text is flipped, not isAutoAim, so the store decides if the two ever differ. From
  // "YES", manual becomes false, "NO" is stored and the fire button disappears; from anything else
  // the press stores "YES".
  const bool manual = !manualShootStored();
  GC::setStringGameKeyValue("isManualShoot", manual ? "YES" : "NO");
  Profile::store().save();
  showShootMode(manual);
}

void UIController::sensitivitySliderOnClick() {
  if (!sensitivityslider) return;
  // Both keys get the same value because onEnable reads sensitivityKey and hands over
  // MySliderValue as the fallback. They are written before the message is sent, since its receiver
  // reads the sensitivity from the store.
  const float value = sensitivityslider->value();
  GC::setFloatGameKeyValue(GC::sensitivityKey, value);
  GC::setFloatGameKeyValue("MySliderValue", value);
  if (smoothMouseLook) smoothMouseLook->sendMessage("updateSensitivity");
}

void UIController::setUpSound() {
  // A profile without the setting counts as sound on. Any stored value other than 1 mutes the game
  // through the global volume, so single sources need not be changed.
  const bool on = Profile::store().getInt("Sound", 1) == 1;
  if (soundsImg) {
    soundsImg->sprite = on ? soundsOn : soundsOff;
    // The rect follows the new sprite's own size, so icons of different sizes are not stretched
    // into each other's shape.
    soundsImg->setNativeSize();
  }
  runtime().system<engine::AudioSystem>().setGlobalVolume(on ? 1.0f : 0.0f);
}

void UIController::soundsBtnOnClick() {
  // Stored before setUpSound runs, because that method takes both the icon and the volume from the
  // store.
  GC::setIntegerGameKeyValue("Sound", Profile::store().getInt("Sound", 1) == 1 ? 0 : 1);
  setUpSound();
}

void UIController::setMaps(std::vector<engine::Ref<engine::GameObject>> maps,
                           engine::Ref<engine::GameObject> noMapPanel, int levelMap) {
  // The whole set is replaced, and levelMap is an index into it that is checked only when the map
  // button is pressed; -1 then leads to the no-map panel.
  maps_ = std::move(maps);
  noMap_ = std::move(noMapPanel);
  levelMap_ = levelMap;
}

// For a view inside a frame inside a panel under the HUD, this returns the panel; a view directly
// under the HUD is its own holder. The view must not be null.
engine::GameObject* UIController::mapHolder(engine::GameObject* view) const {
  // The map's own panel: the highest object under this HUD, never the HUD itself.
  engine::Transform* at = &view->transform();
  while (at->parent() && at->parent() != &transform()) at = at->parent();
  // The climb ended at a root without meeting the HUD, so the view lies in another tree. Only the
  // view is returned then, which keeps onClickMapCross from hiding that whole tree.
  return at->parent() ? &at->gameObject() : view;
}

void UIController::onClickMap(int mapId) {
  engine::GameObject* view = mapId >= 0 && static_cast<size_t>(mapId) < maps_.size()
                                 ? maps_[static_cast<size_t>(mapId)].get()
                                 : nullptr;
  if (!view) {
    setActive(noMap_, true);
    return;
  }
  playClick();
  // An object is visible only if all its parents are active, and onClickMapCross switches off the
  // topmost one, so every level from the view up to just below the HUD is switched on.
  for (engine::Transform* at = &view->transform(); at && at != &transform(); at = at->parent())
    at->gameObject().setActive(true);
  // Sent last, when the map is already active for the receiver.
  if (gc) gc->sendMessage("creaateIconOnMap");
}

void UIController::onClickLevelMap() { onClickMap(levelMap_); }

void UIController::onClickMapCross() {
  playClick();
  // Which map is open is not recorded, so all of them are closed. Their holders are switched off
  // and the views inside keep their own state; the climb in onClickMap brings the holder back.
  for (const auto& view : maps_)
    if (view) mapHolder(view.get())->setActive(false);
  setActive(noMap_, false);
}

void UIController::setUpHudButton() {
  // Levels below 5 and level 15 have no grenade buttons, and levels 6 to 14 and from 16 on have
  // both. Level 5 offers the flashbang only once it has been failed, and explains it first.
  const int n = Globals::currentLevelNumber;
  if (n < 5 || n == 15) {
    hideGrenadeBtns();
  } else if (n == 5) {
    if (GC::getIntegerGameKeyValue("isLevel5FailedOnce") == 1) {
      // This hides the HUD again; the flashbang button is not shown here but in
      // gotFlashBangInstructions, when the player closes the popup.
      showFlashBangInstructions();
      showGrenadeButton(false);
    } else {
      hideGrenadeBtns();
    }
  } else {
    showGrenadeBtns();
  }
}

void UIController::showFlashBangInstructions() {
  setActive(hudParent, false);
  setActive(flashBangInstructionPopup, true);
}

void UIController::gotFlashBangInstructions() {
  // Undoes showFlashBangInstructions and then adds the flashbang button with its count. The
  // grenade button stays as setUpHudButton left it, which is hidden on level 5.
  setActive(hudParent, true);
  setActive(flashBangInstructionPopup, false);
  showFlashBangButton(true);
}

// ---------------------------------------------------------------- leaving

void UIController::leaveFor(const char* scene) {
  playClick();
  // The time scale belongs to the runtime and not to this HUD, so it is set back to 1 in case the
  // mission is left while time stands still. The loading screen goes up before the load is
  // requested, so it can cover the change of scene.
  runtime().time().setTimeScale(1);
  setActive(loadingScreen, true);
  runtime().system<engine::SceneManager>().loadScene(scene);
}

void UIController::loadMainMenu() { leaveFor("MainMenu"); }

// A restart loads the gameplay scene anew instead of resetting this one, so the HUD's state is
// built up again from awake.
void UIController::restartLevel() { leaveFor("Gameplay"); }

}  // namespace kestrel
