/*
 * Puts typed reads and writes with fixed fallbacks in front of the profile's settings store, and
 * seeds the starting values. On awake the marker key is read; if it is 0 or missing, each absent
 * key gets its default and the marker is then set to 1, which skips the seeding on later runs.
 */
#include "profile/game_configuration.h"

#include <algorithm>
#include <limits>

#include "engine/core/runtime.h"
#include "profile/profile.h"

namespace kestrel {

int32_t GameConfiguration::getIntegerGameKeyValue(std::string_view keyName) {
  return Profile::store().getInt(keyName, 0);
}

void GameConfiguration::setIntegerGameKeyValue(std::string_view keyName, int32_t value) {
  Profile::store().setInt(keyName, value);
}

// Adds to the stored number instead of replacing it, with 0 and the largest int32 as bounds: 1800
// with a value of 200 becomes 2000.
void GameConfiguration::setVariableIntegerGameKeyValue(std::string_view keyName, int32_t value) {
  Profile::store().addInt(keyName, value, 0, std::numeric_limits<int32_t>::max());
}

bool GameConfiguration::trySpend(std::string_view keyName, int32_t amount) {
  return Profile::store().trySpend(keyName, amount);
}

float GameConfiguration::getFloatGameKeyValue(std::string_view keyName) {
  return Profile::store().getFloat(keyName, 0.0f);
}

void GameConfiguration::setFloatGameKeyValue(std::string_view keyName, float value) {
  Profile::store().setFloat(keyName, value);
}

// A missing key reads as the word "null", not as an empty string, so callers testing for absence
// must compare with that word or use hasKey.
std::string GameConfiguration::getStringGameKeyValue(std::string_view keyName) {
  return Profile::store().getString(keyName, "null");
}

void GameConfiguration::setStringGameKeyValue(std::string_view keyName, std::string_view value) {
  Profile::store().setString(keyName, value);
}

bool GameConfiguration::hasKey(std::string_view keyName) {
  return Profile::store().hasKey(keyName);
}

void GameConfiguration::setGameObjectStatus(engine::GameObject* obj, bool val) {
  if (obj) obj->setActive(val);
}

void GameConfiguration::playButtonSound() {
  // Zero means sound is on. A missing key also reads as 0, so a profile without the setting plays
  // the sound.
  if (getIntegerGameKeyValue(gameSoundKey) != 0) return;
  engine::GameObject* button = runtime().find("PlayButton");
  if (!button) return;
  // Message names are case-sensitive: the audio source answers "play".
  button->sendMessage("play");
}

void GameConfiguration::checkForDefaultValues() {
  if (getIntegerGameKeyValue(defaultValueKey) == 0) assignDefaultValues();
}

void GameConfiguration::assignDefaultValues() {
  // Only where a key is missing: a profile that lost its marker keeps its
  // money and progress. The marker goes last, so a crash part-way through
  // fills the rest on the next launch.
  engine::SettingsStore& s = Profile::store();
  auto intDefault = [&](const char* key, int32_t v) {
    // Tests for presence, not for zero, so cash spent down to 0 stays 0 and is not refilled to
    // 1800.
    if (!s.hasKey(key)) s.setInt(key, v);
  };
  intDefault(gameMusicKey, 0);
  intDefault(gameSoundKey, 0);
  intDefault(gameCashKey, 1800);
  intDefault(gameGoldKey, 10);
  intDefault(gamePlayerLevelKey, 1);
  intDefault(gamePlayerXPKey, 5);
  intDefault(gameSelectedWeapon, 1);
  if (!s.hasKey(gamePlayerNameKey)) s.setString(gamePlayerNameKey, "Your Name");
  intDefault(gameSelectedLevel, 0);
  intDefault("TotalLevelClear", 1);
  s.setInt(defaultValueKey, 1);
}

void GameConfiguration::reflect(engine::TypeBuilder& t) {
  t.operation("PlayButtonSound", &GameConfiguration::playButtonSound);
}

void GameConfiguration::awake() { checkForDefaultValues(); }

}  // namespace kestrel
