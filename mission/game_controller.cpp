/*
 * Runs a mission from the choice of level to its result. awake picks the stored level, places the
 * player and publishes both level and controller; start completes the lookups that depend on other
 * objects, then begins the level details and the music. Each update refreshes the HUD from
 * weapons, profile and player health, then turns bound actions into calls to the button handlers.
 * Hits and damage arrive through hitEnemy and takePlayerDamage, and claimOutcome lets a single
 * result end the mission. Pause, hint and game over stop play by setting the time scale to 0.
 */
#include "mission/game_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ads/ads_manager.h"
#include "combat/character_damage.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_system.h"
#include "engine/ui/minimap.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "mission/level_controller.h"
#include "mission/mission_relay.h"
#include "mission/mission_weapons.h"
#include "mission/mobile_input_controller.h"
#include "player/body/fps_player.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "profile/profile.h"

namespace kestrel {

namespace {

// Unset references are skipped, so a scene may leave optional objects empty.
void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

// An index past the end does nothing, which lets SIZE_MAX stand for "none" and lets a scene list
// fewer pieces than a level number asks for.
void switchOff(const std::vector<engine::Ref<engine::GameObject>>& list, size_t index) {
  if (index < list.size()) setActive(list[index], false);
}

void switchOffFrom(const std::vector<engine::Ref<engine::GameObject>>& list, size_t first) {
  for (size_t i = first; i < list.size(); ++i) setActive(list[i], false);
}

}  // namespace

// The names given to callLater in this class (CustomFlashBang, ShowGun, stopReload, freezeGame)
// are spelt exactly as the operations registered here, so keep the two in step when renaming.
void GameController::reflect(engine::TypeBuilder& t) {
  // Before the weapon inventory: it starts with the main gun set here.
  t.order(-500);
  arsenal::reflectFields(t);
  t.field("genricPopup", &GameController::genericPopup)
      .field("input", &GameController::input)
      .field("mainPlayer", &GameController::mainPlayer)
      .field("fpsPlayer", &GameController::fpsPlayer)
      .field("ui", &GameController::ui)
      .field("levels", &GameController::levels)
      .field("playerHP", &GameController::playerHP)
      .field("falseEffectObj", &GameController::falseEffectObj)
      .field("grenadeCount", &GameController::grenadeCount)
      .field("flashCount", &GameController::flashCount)
      .field("segments", &GameController::segments)
      .field("subsegments", &GameController::subsegments)
      .field("music", &GameController::music)
      .field("deathClips", &GameController::deathClips)
      .field("allMiniMaps", &GameController::allMiniMaps)
      .field("noMap", &GameController::noMap)
      .field("mapBtn", &GameController::mapBtn)
      .field("noMapBtn", &GameController::noMapBtn)
      .field("shootBtn", &GameController::shootBtn)
      .field("flashSound", &GameController::flashSound)
      .field("_fpsPlayer", &GameController::_fpsPlayer)
      .operation("setMissionCompleted", &GameController::setMissionCompleted)
      .operation("setGameOver", &GameController::setGameOver)
      .operation("AddHeadShot", &GameController::addHeadShot)
      .operation("takePlayerDamage", &GameController::takePlayerDamage)
      .operation("creaateIconOnMap", &GameController::createIconOnMap)
      .operation("showFlashEffect", &GameController::showFlashEffect)
      .operation("fadeInMusic", &GameController::fadeInMusic)
      .operation("fadeOutMusic", &GameController::fadeOutMusic)
      .operation("startMissionOnClick", &GameController::startMissionOnClick)
      .operation("onFireBtnDown", &GameController::onFireBtnDown)
      .operation("onFireBtnUp", &GameController::onFireBtnUp)
      .operation("selectMainGun", &GameController::selectMainGun)
      .operation("throughGrenade", &GameController::throwGrenade)
      .operation("selectBomb", &GameController::selectBomb)
      .operation("reloadWeapon", &GameController::reloadWeapon)
      .operation("Zooming", &GameController::zooming)
      .operation("Crouch", &GameController::crouch)
      .operation("Jump", &GameController::jump)
      .operation("pauseGameOnClick", &GameController::pauseGameOnClick)
      .operation("resumeGameOnclick", &GameController::resumeGameOnClick)
      .operation("showHintOnClick", &GameController::showHintOnClick)
      .operation("hintGotItOnClick", &GameController::hintGotItOnClick)
      .operation("doubleRewardOnClick", &GameController::doubleRewardOnClick)
      .operation("setUpEnvoirment", &GameController::setUpEnvironment)
      .operation("Instance_onRewardedVideoCallBack", &GameController::onRewardedVideoCallback)
      .operation("CustomFlashBang", &GameController::customFlashBang)
      .operation("ShowGun", &GameController::showGun)
      .operation("stopReload", &GameController::stopReload)
      .operation("freezeGame", &GameController::freezeGame);
  reflectObjectives(t);
}

// ---------------------------------------------------------------- mission start

int GameController::selectedLevelIndex() const {
  if (levels.empty()) return -1;
  const int stored =
      GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameSelectedLevel);
  const int last = static_cast<int>(levels.size()) - 1;
  // With 8 levels a stored 12 becomes 7 and a stored -1 becomes 0. The clamp needs a non-empty
  // list, hence the early -1 above, which callers must test before indexing.
  const int kept = std::clamp(stored, 0, last);
  if (kept != stored)
    engine::logWarning(
        "GameController '{}': stored \"SelectedLevel\" {} is outside levels 0..{}; "
        "playing level {}",
        name(), stored, last, kept);
  return kept;
}

// Fills in just what the scene left unset, so references assigned in the scene win. fpsPlayer is
// derived from _fpsPlayer and therefore has to come second.
void GameController::findPlayer() {
  arsenal::findWeapons(*this);
  if (!mainPlayer) return;
  if (!_fpsPlayer) _fpsPlayer = mainPlayer->getComponentInChildren<FPSPlayer>(true);
  if (!fpsPlayer && _fpsPlayer) fpsPlayer = &_fpsPlayer->gameObject();
}

GameController* GameController::current(engine::Runtime& runtime) {
  return runtime.published<GameController>();
}

void GameController::awake() {
  // What combat and the body report reaches this mission through the relay.
  if (!getComponent<MissionRelay>()) gameObject().addComponent<MissionRelay>();
  findPlayer();
  GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
  setActive(shootBtn, GameConfiguration::getStringGameKeyValue("isManualShoot") == "YES");
  // All levels go off first so that the chosen one, switched on below, is the single active level
  // whatever the scene had enabled.
  for (const auto& l : levels) setActive(l, false);

  mainGunIndex = GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameSelectedWeapon);
  arsenal::setFirstWeapon(*this, mainGunIndex);
  // Pause, hint and game over leave the time scale at 0, so a mission started after one of them
  // has to set the clock running again.
  runtime().time().setTimeScale(1);

  if (const int index = selectedLevelIndex(); index >= 0) {
    if (engine::GameObject* object = levels[static_cast<size_t>(index)].get()) {
      object->setActive(true);
      level = object->getComponent<LevelController>();
      if (!level)
        engine::logWarning("GameController '{}': level object '{}' has no LevelController", name(),
                           object->name());
    } else {
      engine::logWarning("GameController '{}': levels[{}] names no object", name(), index);
    }
  } else {
    engine::logWarning("GameController '{}': no levels to play", name());
  }
  if (level) {
    level->gc = this;
    // Kills reach the level being played, whatever was created first.
    runtime().publish(*level.get());
    if (mainPlayer) {
      const engine::GameObject* start = level->playerStartingPosition.get();
      // A level without a starting position leaves the player where the scene put it, but its
      // start rotation is applied all the same.
      const engine::Vector3 at =
          start ? start->transform().position() : mainPlayer->transform().position();
      mainPlayer->transform().setPositionAndRotation(
          at, engine::Quaternion::euler(level->startRotationAngles));
    }
  }

  // Look works from the first frame, not only once an auto-walk allows it.
  if (mainPlayer)
    if (auto* look = mainPlayer->getComponentInChildren<SmoothMouseLook>(true))
      look->canMouseLook = true;

  runtime().publishFirst(*this);

  checkSegments();
  if (level) {
    setActive(mapBtn, !level->NoMap);
    setActive(noMapBtn, level->NoMap);
  }
  // The HUD opens the map of the level being played, by its index.
  if (ui) ui->setMaps(allMiniMaps, noMap, level && !level->NoMap ? selectedLevelIndex() : -1);
}

void GameController::start() {
  if (!input) input = runtime().findObjectOfType<MobileInputController>();
  // An inventory that lists its slots only when it wakes is read again here.
  arsenal::findWeapons(*this);
  // The walk between stations needs a mesh of the level switched on above;
  // a navigation system made by the player's agent during the load missed it.
  if (auto& nav = runtime().system<engine::NavSystem>(); level && nav.mesh().empty()) nav.rebuild();
  // Routines of the HUD and the music start once every object of the scene is live.
  if (ui && level)
    ui->startRoutine("showLevelStartDetails", ui->showLevelStartDetails(level->missionDetails));
  // Gives the HUD its values now instead of waiting for the first update.
  refreshHud();
  // "Sound" counts as on when it was never stored. Any stored value other than 1 sets the global
  // volume to 0.
  const bool sound = Profile::store().getInt("Sound", 1) == 1;
  runtime().system<engine::AudioSystem>().setGlobalVolume(sound ? 1.0f : 0.0f);
  startRoutine("fadeInMusic", fadeInMusic());
}

// ---------------------------------------------------------------- every frame

void GameController::refreshHud() {
  if (!ui) return;
  // The ammo display keeps its last numbers when mainGunAmmo reports that it has none to give.
  if (int left = 0, refill = 0; arsenal::mainGunAmmo(*this, left, refill))
    ui->updateAmmoInfo(left, refill);
  ui->updateGrenadeCounter(GameConfiguration::getIntegerGameKeyValue("Grenades"));
  ui->updateFlashCounter(flashCount);
  if (level) ui->updateEnemyCount(level->totalEnemiesCount - level->enemiesKilled);
  if (_fpsPlayer) {
    const float hp = _fpsPlayer->hitPoints;
    // The fraction is cut off and the result held to 0..100: 99.9 shows as 99 and 0.4 as 0. A
    // health value that is not finite shows as 0, since converting it to int would be undefined.
    // The mission-complete bonus later reads this same playerHP.
    playerHP = std::isfinite(hp) ? std::clamp(static_cast<int>(hp), 0, 100) : 0;
  }
  ui->updateHealth(playerHP);
}

void GameController::update() {
  refreshHud();
  readBoundActions();
  // A player who leaves the window comes back to the pause screen (no ad), not to a fight.
  const auto* input = runtime().findSystem<engine::InputSystem>();
  // The pause needs an undecided mission, a visible HUD and a running clock. The HUD test keeps it
  // from covering another screen, and the clock test keeps it from being raised again over a pause
  // or a hint.
  if (input && input->state().focusLost() && outcome_ == Outcome::None && ui && ui->hudParent &&
      ui->hudParent->activeSelf() && runtime().time().timeScale() != 0) {
    runtime().time().setTimeScale(0);
    ui->showPauseMenu();
  }
}

// Runs once per frame after the HUD refresh. The pause key is handled ahead of the in-play check
// because it must also work while the pause menu is up; everything after that check needs a
// visible HUD, a running clock and no outcome yet.
void GameController::readBoundActions() {
  InputControl* in = input ? input->input.get() : nullptr;
  if (!in) return;
  in->grenadesByMission = true;
  const bool inPlay =
      outcome_ == Outcome::None && ui && ui->hudParent && ui->hudParent->activeSelf();
  const bool pauseShown = ui && ui->pauseMenuParent && ui->pauseMenuParent->activeSelf();
  const bool running = runtime().time().timeScale() != 0;
  // Computed before the map key is handled below, so opening the map by key takes the pointer out
  // of play from the next frame on.
  in->pointerInPlay = inPlay && running && !mapOpenedByKey_;
  if (in->pausePress) {
    if (pauseShown)
      resumeGameOnClick();
    else if (inPlay && running)
      pauseGameOnClick();
    // A frame with a pause press ends here, so a grenade, map or fire press made in the same frame
    // has no effect through this method.
    return;
  }
  if (!inPlay || !running) return;
  if (in->mapPress && ui) {
    if (mapOpenedByKey_)
      ui->onClickMapCross();
    else
      ui->onClickLevelMap();
    // Tracks the map as opened by the key. The next press uses it to choose between opening and
    // closing, and pointerInPlay uses it too.
    mapOpenedByKey_ = !mapOpenedByKey_;
  }
  const controls::ActionState& actions = in->actions();
  // Press and release are separate calls: the press readies the grenade and the release spends it.
  // Both can run in one frame, in this order.
  if (actions.pressed(controls::Action::Grenade)) throwGrenade(true);
  if (actions.released(controls::Action::Grenade)) throwGrenade(false);
  // Handled before the fire test, so a flash-bang selected in this frame can also be thrown in it.
  if (in->flashBangPress) selectBomb(2);
  // With a flash-bang in hand the trigger throws it, as the fire button does.
  if (isGrenadeSelected && actions.pressed(controls::Action::Fire)) {
    // The hold is cleared so that this press does not also fire the gun. onFireBtnDown then takes
    // its throwing branch, which leaves fireHold alone.
    in->fireHold = false;
    onFireBtnDown();
  }
}

// ---------------------------------------------------------------- mission end

bool GameController::claimOutcome(Outcome outcome) {
  if (outcome_ != Outcome::None || outcome == Outcome::None) return false;
  outcome_ = outcome;
  return true;
}

void GameController::setMissionCompleted() {
  if (!claimOutcome(Outcome::MissionComplete)) return;
  // A fire button still held at the moment of winning would otherwise keep the gun firing behind
  // the result screen.
  if (input && input->input) input->input->fireHold = false;
  startRoutine("fadeOutMusic", fadeOutMusic());
  if (!ui) return;
  const int kills = level ? level->enemiesKilled : 0;
  // Half the remaining health, rounded down. With 7 kills, 2 head shots and 75 health the screen
  // gets 700, 100 and 37.
  const auto healthBonus = static_cast<int>(static_cast<float>(playerHP) * 0.5f);
  ui->startRoutine("showMissionCompleteUI",
                   ui->showMissionCompleteUI(kills, kills * 100, headShots, headShots * 50,
                                             playerHP, healthBonus));
}

void GameController::setGameOver() {
  if (!claimOutcome(Outcome::GameOver)) return;
  // Mission 5 is the flash-bang's: a player who lost it is taught the flash-bang next time.
  if (Globals::currentLevelNumber == 5)
    GameConfiguration::setIntegerGameKeyValue("isLevel5FailedOnce", 1);
  // Both fades have to stop before the volume is set, or a running one would write its own volume
  // again on its next frame.
  stopRoutine("fadeInMusic");
  stopRoutine("fadeOutMusic");
  if (music) music->volume = 0;
  // The freeze is delayed, so the game-over screen requested below gets some running time before
  // the clock stops.
  callLater("freezeGame", kFreezeDelay);
  if (ui) ui->showGameOver();
}

void GameController::freezeGame() { runtime().time().setTimeScale(0); }

// ---------------------------------------------------------------- hits and damage

void GameController::addHeadShot() {
  if (ui) ui->headShotEffectShow();
  ++headShots;
}

// The first hit also wakes the level's enemies as though the player had walked into range, unless
// they are already active or the level is triggered separately. Head shots are recognised by the
// tag of the object hit, so the head needs its own tagged object. Damage and direction play no
// part here.
void GameController::hitEnemy(float /*damage*/, engine::GameObject* enemyObj,
                              engine::Vector3 /*direction*/) {
  if (level && !level->allEnemiesActive && !level->isSeparatelyTriggered)
    level->playerEnterInRange(fpsPlayer.get());
  if (enemyObj && enemyObj->compareTag("EnemyHead")) addHeadShot();
}

// Damage that is not finite, or that comes after the mission is over, is dropped. With an
// FPSPlayer the damage goes to that component and the HUD is refreshed from its health; the code
// below serves scenes without one and keeps the count in playerHP.
void GameController::takePlayerDamage(float damageVal) {
  if (!std::isfinite(damageVal) || missionOver()) return;
  if (_fpsPlayer) {
    // The player's own damage decides death; its Die ends the mission.
    _fpsPlayer->applyDamage(damageVal);
    refreshHud();
    return;
  }
  // The fraction is cut off after subtracting: 75 less 30.5 leaves 44. Anything below 1 becomes 0
  // and ends the mission.
  playerHP = std::clamp(static_cast<int>(static_cast<float>(playerHP) - damageVal), 0, 100);
  if (ui) ui->updateHealth(playerHP);
  if (playerHP == 0) setGameOver();
}

// ---------------------------------------------------------------- HUD buttons

void GameController::playClick() {
  if (ui) ui->playClick();
}

void GameController::startMissionOnClick() {
  playClick();
  if (level) level->changePlayerPosition();
  if (ui) ui->startRoutine("showHud", ui->showHud());
}

// The button has two meanings. With no grenade or flash-bang selected it holds the trigger until
// onFireBtnUp; otherwise it throws what is selected, drops the selection and goes back to a
// weapon, so the following press fires again.
void GameController::onFireBtnDown() {
  if (!isGrenadeSelected) {
    if (input && input->input) input->input->fireHold = true;
    refreshHud();
    return;
  }
  if (Globals::isFlashSelected) {
    --flashCount;
    // The new count is stored at once, so a flash-bang thrown in a mission that is later lost
    // stays spent.
    GameConfiguration::setIntegerGameKeyValue("Flashbang", flashCount);
    if (ui) ui->updateFlashCounter(flashCount);
    // The flash effect follows the throw after a delay of 2 instead of appearing with the button
    // press.
    callLater("CustomFlashBang", 2);
  }
  isGrenadeSelected = false;
  if (input) input->deselectGrenade();
  arsenal::selectWeapon(*this, mainGunIndex);
  if (Globals::currentLevelNumber > 5 && ui) ui->showGrenadeBtns();
}

void GameController::onFireBtnUp() {
  if (input && input->input) input->input->fireHold = false;
}

void GameController::selectMainGun() {
  if (input) input->deselectGrenade();
  arsenal::selectWeapon(*this, mainGunIndex + 1);
}

// Index 2 selects the flash-bang and index 1 the grenade. An empty supply leaves the current
// selection untouched. The flag set here is what makes the next fire press throw instead of shoot.
void GameController::selectBomb(int index) {
  if ((index == 2 && flashCount == 0) || (index == 1 && grenadeCount == 0)) return;
  isGrenadeSelected = true;
  Globals::isFlashSelected = index == 2;
  arsenal::armGrenade(*this, index);
  if (input) input->selectGrenade();
}

// Called with true on press and false on release. With 3 grenades stored, the press sets the hold
// and returns, keeping the grenade in hand; the release clears the hold, stores 2 and schedules
// ShowGun to bring the gun back. With none stored, nothing is held or counted and the gun's return
// is scheduled straight away.
void GameController::throwGrenade(bool status) {
  engine::GameObject* grenade = arsenal::firstGrenadeModel(*this);
  engine::GameObject* gun = arsenal::mainGunObject(*this);
  if (grenade) grenade->setActive(true);
  if (gun) gun->setActive(false);
  const int stored = GameConfiguration::getIntegerGameKeyValue("Grenades");
  if (stored > 0) {
    if (input && input->input) input->input->grenadeHold = status;
    if (status) return;
    GameConfiguration::setIntegerGameKeyValue("Grenades", stored - 1);
  }
  callLater("ShowGun", 2);
}

void GameController::showGun() {
  if (engine::GameObject* grenade = arsenal::firstGrenadeModel(*this)) grenade->setActive(false);
  if (engine::GameObject* gun = arsenal::mainGunObject(*this)) gun->setActive(true);
}

void GameController::reloadWeapon() {
  playClick();
  if (input && input->input) input->input->reloadPress = true;
  // reloadPress stays set for 0.2 and stopReload then clears it, so a single tap lasts long enough
  // to be read and does not repeat.
  callLater("stopReload", 0.2f);
}

void GameController::stopReload() {
  if (input && input->input) input->input->reloadPress = false;
}

void GameController::zooming() {
  if (arsenal::aimingReloads(*this)) return;
  // Each call flips the zoom, so one button both aims and stops aiming. While aimingReloads holds,
  // the call does nothing.
  if (input && input->input) input->input->zoomHold = !input->input->zoomHold;
}

void GameController::crouch(bool status) {
  if (input && input->input) input->input->crouch(status);
}

void GameController::jump(bool status) {
  if (input && input->input) input->input->jumpPress = status;
}

void GameController::pauseGameOnClick() {
  // A stopped clock would hold the result presentation before it pays.
  if (outcome_ == Outcome::MissionComplete) return;
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
  playClick();
  runtime().time().setTimeScale(0);
  if (ui) ui->showPauseMenu();
}

void GameController::resumeGameOnClick() {
  playClick();
  runtime().time().setTimeScale(1);
  if (ui) ui->hidePauseMenu();
}

void GameController::showHintOnClick() {
  if (outcome_ == Outcome::MissionComplete) return;
  playClick();
  // The hint stops the clock as the pause does, and hintGotItOnClick is its counterpart: it
  // restarts the clock and brings the HUD back.
  runtime().time().setTimeScale(0);
  if (ui) ui->showHintDetails(level ? level->hintText : std::string());
}

void GameController::hintGotItOnClick() {
  runtime().time().setTimeScale(1);
  if (ui) {
    setActive(ui->hintMenuParent, false);
    setActive(ui->hudParent, true);
  }
}

void GameController::doubleRewardOnClick() {
  engine::Button* button = ui ? ui->doubleRewardBtn.get() : nullptr;
  // Remembered before the button is disabled, so a request that is turned down restores the
  // earlier state and does not enable a button that was already off.
  const bool usable = button && button->interactable;
  // One press, one video: the button comes back only when the video pays nothing.
  if (button) button->interactable = false;
  // The callbacks may run after this scene has gone, so they hold Refs and test them before use
  // instead of capturing this.
  engine::Ref<GameController> self = this;
  engine::Ref<engine::Button> again = button;
  const bool asked = AdsManager::requestRewardedVideo(
      runtime(),
      [self](const engine::AdsPlacement& p) {
        if (self) self->onRewardedVideoCallback(p.placementName);
      },
      [again] {
        if (again) again->interactable = true;
      });
  // Once the request is accepted, the callbacks decide what happens to the button. A refused
  // request puts the button back and shows the generic popup.
  if (asked) return;
  if (button) button->interactable = usable;
  setActive(genericPopup, true);
}

void GameController::onRewardedVideoCallback(const std::string& /*placement*/) {
  if (ui) ui->doubleReward();
}

// Pays for the "doubleReward" type alone; the value is ignored because the HUD's doubleReward
// takes no amount.
void GameController::onRewardVideoComplete(int /*value*/, const std::string& type) {
  if (type == "doubleReward" && ui) ui->doubleReward();
}

namespace {

// Per level number: the segments switched off, and from which segment on all
// the rest go too (none when past the end).
struct EnvironmentOff {
  std::vector<size_t> segments;
  // SIZE_MAX lies past the end of a list, so the default switches nothing off.
  size_t allFrom = SIZE_MAX;
  size_t subsegment = SIZE_MAX;
};

// Level 1 turns off segments 1 and up plus subsegment 0; level 7 turns off segments 0, 2 and 3 and
// keeps 1. Numbers outside 1..20 turn nothing off.
EnvironmentOff environmentOff(int n) {
  if (n == 1) return {{}, 1, 0};
  if (n == 2 || n == 3) return {{}, 1};
  if (n == 4 || n == 5) return {{}, 1, 1};
  if (n == 6 || n == 20) return {{2, 3}};
  if (n == 7) return {{0, 2, 3}};
  if (n == 8 || n == 9) return {{0, 3}};
  if (n == 10) return {{0, 1, 3}};
  if (n >= 11 && n <= 16) return {{0, 1}};
  if (n >= 17 && n <= 19) return {{3, 0}};
  return {};
}

}  // namespace

// Pieces are switched off here and never on, so the scene must start with them enabled. The choice
// follows Globals::currentLevelNumber, not the index from selectedLevelIndex.
void GameController::setUpEnvironment() {
  const EnvironmentOff off = environmentOff(Globals::currentLevelNumber);
  for (size_t i : off.segments) switchOff(segments, i);
  switchOffFrom(segments, off.allFrom);
  switchOff(subsegments, off.subsegment);
}

void GameController::checkSegments() const {
  // A scene without environment pieces lists none; a list cut short is a mistake.
  const int n = Globals::currentLevelNumber;
  const EnvironmentOff off = environmentOff(n);
  size_t need = 0;
  // The list must be one longer than its highest index, whatever the order: levels 17 to 19 name 3
  // and 0 and so need 4 segments. allFrom is left out because a range that starts past the end is
  // valid and switches nothing off.
  for (size_t i : off.segments) need = std::max(need, i + 1);
  if (!segments.empty() && segments.size() < need)
    engine::logError(
        "GameController '{}': level {} switches off segments up to index {}, but field "
        "'segments' holds {}",
        name(), n, need - 1, segments.size());
  if (!subsegments.empty() && off.subsegment != SIZE_MAX && subsegments.size() <= off.subsegment)
    engine::logError(
        "GameController '{}': level {} switches off subsegment {}, but field 'subsegments' holds "
        "{}",
        name(), n, off.subsegment, subsegments.size());
}

// ---------------------------------------------------------------- effects, map, music

void GameController::customFlashBang() {
  // The effect comes before the guard, so the flash shows even when there is no music source or no
  // sound to play.
  showFlashEffect();
  if (!music || flashSound.empty()) return;
  const int pick = random().range(0, static_cast<int>(flashSound.size()));
  music->playOneShot(flashSound[static_cast<size_t>(pick)]);
}

void GameController::showFlashEffect() { setActive(falseEffectObj, true); }

// Works once per mission: the flag is set at the end even when no enemy was found, so later calls
// return at once. The level's own enemy list comes first, and the search through its children is
// used when that list holds no live reference.
void GameController::createIconOnMap() {
  if (isIconOnMapCreated) return;
  if (level) {
    // A level that lists no roster shows the enemies it holds.
    std::vector<engine::GameObject*> enemies;
    for (const auto& enemy : level->levelEnemies)
      if (enemy) enemies.push_back(enemy.get());
    if (enemies.empty()) {
      for (auto* body : level->gameObject().getComponentsInChildren<CharacterDamage>(true))
        enemies.push_back(&body->gameObject());
      for (auto* terrorist : level->gameObject().getComponentsInChildren<TerroristController>(true))
        if (!terrorist->dead) enemies.push_back(&terrorist->gameObject());
    }
    for (engine::GameObject* enemy : enemies) {
      // The icon component has to exist before the message below is sent. The check keeps an enemy
      // that already has one, or that was found by both searches, from getting a second.
      if (!enemy->getComponent<engine::MapIcon>()) enemy->addComponent<engine::MapIcon>();
      enemy->sendMessage("createIconOnActiveMap");
    }
  }
  isIconOnMapCreated = true;
}

engine::TimedRoutine GameController::fadeInMusic() {
  // One fade at a time: the newer one wins.
  stopRoutine("fadeOutMusic");
  if (!music) co_return;
  music->volume = 0;
  music->play();
  // The loop ends on exact equality, so it relies on moveTowards landing on kMusicVolume and not
  // stepping past it.
  while (music && music->volume != kMusicVolume) {
    co_await engine::waitFrame();
    // The source may disappear while the routine waits for the next frame, so it is tested again
    // before its volume is touched.
    if (!music) co_return;
    music->volume =
        engine::math::moveTowards(music->volume, kMusicVolume, kMusicFadeRate * time().deltaTime());
  }
}

// The counterpart of fadeInMusic, which it stops first so that the two never pull the volume in
// opposite directions. It starts from the current volume, so a fade-in cut off halfway goes down
// from there without a jump.
engine::TimedRoutine GameController::fadeOutMusic() {
  stopRoutine("fadeInMusic");
  while (music && music->volume > 0) {
    co_await engine::waitFrame();
    if (!music) co_return;
    music->volume =
        engine::math::moveTowards(music->volume, 0, kMusicFadeRate * time().deltaTime());
  }
}

}  // namespace kestrel
