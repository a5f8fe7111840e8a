/*
 * Loading is split into asking and doing. The load calls check the index and fill the single
 * request_ slot, so a newer request replaces an unfinished one, and endFrame carries it out. The
 * index then picks path and name out of entries_. Both routes build into a scene apart from the
 * active one and call replaceActiveScene after the build has succeeded.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/data_path.h"
#include "engine/core/file_read.h"
#include "engine/core/log.h"
#include "engine/scene/json_convert.h"
#include "engine/scene/scene_file.h"

namespace engine {

namespace {
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative char values, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
// The build list names scenes inside the data folder, whatever its text says.
std::string outsideDataProblem(const std::filesystem::path& file) {
  if (isInsideFolder(file, dataDirectory())) return {};
  return file.string() + ": is outside the data folder " + dataDirectory().string();
}
}  // namespace

void SceneManager::setBuildList(std::vector<std::filesystem::path> files) {
  entries_.clear();
  for (auto& f : files) {
    const std::filesystem::path full = dataPath(f.string());
    entries_.push_back({full, sceneNameOf(full)});
  }
}

bool SceneManager::loadBuildList(const std::filesystem::path& file) {
  std::string text, err;
  if (!readRegularFile(file, text, err)) {
    logError("{}: cannot be read: {}", file.string(), err);
    return false;
  }
  Value doc;
  if (!parseJson(text, doc, err)) {
    logError("{}: {}", file.string(), err);
    return false;
  }
  const ValueMap* m = doc.isMap() ? &doc.asMap() : nullptr;
  // Without a map this iterator is just a filler; the !m test below returns before anything
  // compares it.
  auto scenes = m ? m->find("scenes") : ValueMap::const_iterator{};
  if (!m || scenes == m->end() || !scenes->second.isList()) {
    logError("{}: expected {{\"scenes\": [paths...]}}", file.string());
    return false;
  }
  // Collected apart from entries_, so an entry that is not a string leaves the previous build list
  // in place.
  std::vector<std::filesystem::path> files;
  for (const Value& v : scenes->second.asList()) {
    if (!v.isString()) {
      logError("{}: every scene is a path", file.string());
      return false;
    }
    files.emplace_back(v.asString());
  }
  setBuildList(std::move(files));
  return true;
}

int SceneManager::indexOf(std::string_view name) const {
  // When two names differ just in case, the lower index wins.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (sameName(entries_[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool SceneManager::loadScene(std::string_view name) {
  const int index = indexOf(name);
  if (index < 0) {
    logError("no scene named '{}' in the build list", name);
    return false;
  }
  return loadScene(index);
}

bool SceneManager::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    logError("no scene at build index {}", buildIndex);
    return false;
  }
  // Dropping the old request also frees a scene it had built and was holding.
  request_ = std::make_unique<Request>(Request{buildIndex, nullptr, nullptr});
  return true;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::loadSceneAsync(std::string_view name) {
  const int index = indexOf(name);
  if (index < 0) {
    logError("no scene named '{}' in the build list", name);
    return nullptr;
  }
  return loadSceneAsync(index);
}

std::shared_ptr<AsyncSceneLoad> SceneManager::loadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    logError("no scene at build index {}", buildIndex);
    return nullptr;
  }
  auto op = std::make_shared<AsyncSceneLoad>();
  request_ = std::make_unique<Request>(Request{buildIndex, op, nullptr});
  return op;
}

std::string SceneManager::loadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount())
    return "no scene at build index " + std::to_string(buildIndex);
  const Entry& e = entries_[static_cast<size_t>(buildIndex)];
  if (std::string problem = outsideDataProblem(e.file); !problem.empty()) return problem;
  auto scene = runtime().makeScene(e.name, buildIndex);
  const BuildResult r = buildScene(*scene, e.file);
  if (!r.ok) return r.error;
  runtime().replaceActiveScene(std::move(scene));
  return {};
}

void SceneManager::endFrame() {
  if (!request_) return;
  Request& r = *request_;
  if (!r.async) {
    // Taken out of the slot first, so that a request made while this load runs lands in an empty
    // request_ and waits for the next endFrame.
    auto req = std::move(request_);
    if (std::string err = loadSceneNow(req->index); !err.empty())
      logError("scene not loaded: {}", err);
    return;
  }
  // Asynchronous: build (held, not live) in one frame, activate in a later one.
  if (!r.built) {
    const Entry& e = entries_[static_cast<size_t>(r.index)];
    auto scene = runtime().makeScene(e.name, r.index);
    std::string problem = outsideDataProblem(e.file);
    // A path outside the folder skips the build; the default BuildResult has ok false, so one
    // branch reports both kinds of failure.
    const BuildResult built = problem.empty() ? buildScene(*scene, e.file) : BuildResult{};
    if (!built.ok) {
      logError("scene not loaded: {}", problem.empty() ? built.error : problem);
      r.async->failed_ = true;
      // A failed load counts as done too, so code that waits on isDone() comes to an end.
      r.async->done_ = true;
      request_.reset();
      return;
    }
    // The request keeps the scene until a later call finds built set, so activation is at least
    // one endFrame away even when it is already allowed.
    r.built = std::move(scene);
    r.async->progress_ = 0.9f;
    return;
  }
  if (!r.async->allowSceneActivation) return;
  auto req = std::move(request_);
  runtime().replaceActiveScene(std::move(req->built));
  // Set after the swap, so a handle that is done and has not failed means that the new scene has
  // taken over.
  req->async->progress_ = 1.0f;
  req->async->done_ = true;
}

}  // namespace engine
