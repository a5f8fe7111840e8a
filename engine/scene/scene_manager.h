#pragma once
// The build list and scene loading. Index 0 is the boot scene. Loads happen
// at the end of the frame they are asked in (at once) or over frames
// (asynchronously); either way the old scene's objects are destroyed before
// the new scene's objects are created, and a scene file that fails to build
// leaves the current scene as it was.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime.h"

namespace engine {

class AsyncSceneLoad {
 public:
  // 0..0.9 while loading; exactly 0.9 while activation is held; 1 when done.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  // When false the load stops at 0.9 until it is set again.
  bool allowSceneActivation = true;

 private:
  friend class SceneManager;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

class SceneManager : public System {
 public:
  explicit SceneManager(Runtime& runtime) : System(runtime) {}
  int order() const override { return 1000; }

  // Scene files relative to the data folder; names are read from the files.
  void setBuildList(std::vector<std::filesystem::path> files);
  // data/build.json: {"scenes": ["scenes/boot.json", ...]}. False (and a log
  // line) when it cannot be read.
  bool loadBuildList(const std::filesystem::path& file);
  int sceneCount() const { return static_cast<int>(entries_.size()); }
  // Case-insensitive; -1 when unknown.
  int indexOf(std::string_view name) const;
  const std::string& nameAt(int index) const {
    return entries_.at(static_cast<size_t>(index)).name;
  }

  // False (and a log line) for an unknown name or index.
  bool loadScene(std::string_view name);
  bool loadScene(int buildIndex);
  std::shared_ptr<AsyncSceneLoad> loadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncSceneLoad> loadSceneAsync(int buildIndex);
  // Builds and activates a scene right away (program start, tests). Returns
  // the error text, empty on success.
  std::string loadSceneNow(int buildIndex);

  void endFrame() override;

 private:
  struct Entry {
    std::filesystem::path file;
    std::string name;
  };
  struct Request {
    int index;
    std::shared_ptr<AsyncSceneLoad> async;  // null for a load at once
    std::unique_ptr<Scene> built;
  };
  std::vector<Entry> entries_;
  std::unique_ptr<Request> request_;
};

}  // namespace engine
