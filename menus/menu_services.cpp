/*
 * Holds the game's platform services and puts the menu's checks in front of them. The constructor
 * loads the build settings and passes them to use(), which builds the OsServices that openPage()
 * and quit() work through.
 */
#include "menus/menu_services.h"

#include "engine/audio/audio_source.h"
#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "profile/game_configuration.h"

namespace kestrel {

MenuServices::MenuServices(engine::Runtime& runtime) : engine::System(runtime) {
  engine::BuildSettingsLoad load =
      engine::loadBuildSettings(engine::dataPath("build_settings.json"));
  for (const std::string& e : load.errors) engine::logError("{}", e);
  // Reached even when errors were logged, so os_ is set from construction on and os() can
  // dereference it.
  use(std::move(load.settings),
      runtime.config().headless ? engine::PageOpening::Record : engine::PageOpening::Launch);
}

void MenuServices::use(engine::BuildSettings settings, engine::PageOpening mode) {
  // The previous OsServices is destroyed here, so a reference kept from os() must not be used
  // after this call.
  os_ = std::make_unique<engine::OsServices>(std::move(settings), mode);
}

bool MenuServices::openPage(std::string_view url) {
  if (url.empty()) {
    engine::logWarning("menu: no page address is set for this button");
    return false;
  }
  return os_->openUrl(url);
}

void MenuServices::quit() {
  os_->quit();
  runtime().requestQuit();
}

void playButtonSound(engine::Runtime& runtime) {
  if (GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameSoundKey) != 0) return;
  engine::GameObject* button = runtime.find("PlayButton");
  if (!button) return;
  if (auto* audio = button->getComponent<engine::AudioSource>()) audio->play();
}

}  // namespace kestrel
