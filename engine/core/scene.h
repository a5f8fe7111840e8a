#pragma once
// A Scene owns GameObjects. Only a live scene's objects are active in the
// hierarchy; a scene being built from a file is held until it is complete, so
// every awake sees all references of the file already set.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

class Scene {
 public:
  Scene(Runtime& runtime, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Runtime& runtime() const { return runtime_; }
  bool isLive() const { return live_; }

  // A new active object at the origin; with a parent, placed at the parent's origin.
  GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr);

  const std::vector<GameObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }
  // Every object, roots first then descendants depth first.
  std::vector<GameObject*> allObjects() const;

  // Active objects only: the first by name (or by a path "root/child/...").
  GameObject* find(std::string_view nameOrPath) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  // Components of type T in creation order.
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    auto all = findObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  // Activation of the whole scene: objects activate (awake, onEnable) in
  // hierarchy order when the scene goes live.
  void setLive(bool live);

 private:
  friend class GameObject;
  friend class Transform;
  friend class Runtime;
  int rootIndexOf(const GameObject& object) const;
  void setRootIndex(GameObject& object, int index);
  void addRoot(GameObject& object);
  void removeRoot(GameObject& object);
  // Moves an object (and its subtree) from this scene into another.
  void moveTo(GameObject& root, Scene& other);
  std::unique_ptr<GameObject> release(GameObject& object);
  void destroyAllNow();

  Runtime& runtime_;
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
};

template <class T>
std::vector<T*> Scene::findObjectsOfType(bool includeInactive) const {
  std::vector<std::pair<uint64_t, T*>> found;
  for (const auto& o : objects_) {
    if (o->isDestroying() || (!includeInactive && !o->activeInHierarchy())) continue;
    for (T* c : o->getComponents<T>()) found.emplace_back(c->creationOrder(), c);
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T*> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(f.second);
  return out;
}

}  // namespace engine
