#pragma once
// The core profile keys, the first-launch defaults and typed access to the
// profile. Every key text here is part of stored profiles: never rename one.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace kestrel {

class GameConfiguration : public engine::Component {
  KESTREL_COMPONENT(GameConfiguration)

 public:
  static constexpr const char* gameSoundKey = "sound";
  static constexpr const char* gameMusicKey = "music";
  static constexpr const char* gameCashKey = "Dollars";
  static constexpr const char* gameGoldKey = "gold";
  static constexpr const char* gameEnergyKey = "energy";
  static constexpr const char* gamePlayerLevelKey = "playerLevel";
  static constexpr const char* gamePlayerXPKey = "playerXP";
  static constexpr const char* gameSelectedWeapon = "selectedWeapon";
  static constexpr const char* heliMission = "heali";
  static constexpr const char* gameTypeKey = "isSavedGame";
  static constexpr const char* gamePlayerNameKey = "playerName";
  static constexpr const char* userProfileIcon = "profileIcon";
  static constexpr const char* gameSelectedHelmet = "selectedHelmet";
  static constexpr const char* gameStartCutSceneKey = "cutScene";
  static constexpr const char* gameSelectedLevel = "SelectedLevel";
  static constexpr const char* sensitivityKey = "Sensitivity";
  static constexpr const char* defaultValueKey = "default";

  static int32_t getIntegerGameKeyValue(std::string_view keyName);
  static void setIntegerGameKeyValue(std::string_view keyName, int32_t value);
  // Adds `value` (may be negative) to the stored int; the sum is taken in 64
  // bits and kept within 0..INT32_MAX, so a large reward never wraps.
  static void setVariableIntegerGameKeyValue(std::string_view keyName, int32_t value);
  // Takes `amount` (> 0) from the stored int only when it is all there.
  static bool trySpend(std::string_view keyName, int32_t amount);
  static float getFloatGameKeyValue(std::string_view keyName);
  static void setFloatGameKeyValue(std::string_view keyName, float value);
  // "null" when absent.
  static std::string getStringGameKeyValue(std::string_view keyName);
  static void setStringGameKeyValue(std::string_view keyName, std::string_view value);
  static bool hasKey(std::string_view keyName);
  static void setGameObjectStatus(engine::GameObject* obj, bool val);
  // The menu click: the "PlayButton" object's audio source, when "sound" is 0.
  void playButtonSound();

  static void checkForDefaultValues();
  static void assignDefaultValues();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
};

}  // namespace kestrel
