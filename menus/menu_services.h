#pragma once
// What the menus ask of the platform, one set per game (Runtime): the
// operating system's services built from the build settings (web pages through
// their allow-list, quitting, the application's names) and the menu click.
#include <memory>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/platform/os_services.h"

namespace kestrel {

class MenuServices : public engine::System {
 public:
  // Reads data/build_settings.json; a headless game records pages instead of
  // opening them.
  explicit MenuServices(engine::Runtime& runtime);

  engine::OsServices& os() { return *os_; }
  // Replaces the services (tests give their own settings).
  void use(engine::BuildSettings settings, engine::PageOpening mode);

  // False for an empty address or one the allow-list refuses (logged).
  bool openPage(std::string_view url);
  // Quits the game: the profile is written through, so nothing is lost.
  void quit();

 private:
  std::unique_ptr<engine::OsServices> os_;
};

// The menu's button click: the "PlayButton" object's sound, only while the
// menu sound ("sound") is on (0).
void playButtonSound(engine::Runtime& runtime);

}  // namespace kestrel
