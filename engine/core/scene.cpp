/*
 * Creates, orders, looks up and hands over the objects of one scene. Ownership sits in objects_,
 * while roots_ separately keeps the order of parentless objects, so creating or moving an object
 * may have to touch both. Activation and destruction are passed on: refreshActive runs on the
 * objects, and the runtime does the destroying.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/runtime.h"

namespace engine {

Scene::Scene(Runtime& runtime, std::string name, int buildIndex)
    : runtime_(runtime), name_(std::move(name)), buildIndex_(buildIndex) {}

// Calls into the runtime, so the runtime must still exist when a scene dies.
Scene::~Scene() { destroyAllNow(); }

GameObject& Scene::createObject(std::string name, Transform* parent) {
  // A child belongs to its parent's scene, so a parent from elsewhere redirects the creation
  // there.
  if (parent && &parent->gameObject().scene() != this)
    return parent->gameObject().scene().createObject(std::move(name), parent);
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& object = *owned;
  objects_.push_back(std::move(owned));
  if (parent) {
    object.transform_.parent_ = parent;
    parent->children_.push_back(&object.transform_);
  } else {
    roots_.push_back(&object);
  }
  // Comes after the linking, so the object already has its parent or root place when its active
  // state is worked out.
  object.refreshActive();
  return object;
}

// Walks the tree with its own stack and pushes siblings in reverse, so the first is popped first.
// Roots A and D, with B and C under A, come out as A, B, C, D.
std::vector<GameObject*> Scene::allObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  std::vector<const Transform*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(&(*it)->transform());
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    out.push_back(&t->gameObject());
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
  }
  return out;
}

GameObject* Scene::find(std::string_view nameOrPath) const {
  const size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (GameObject* r : roots_) {
      // Roots may share a name, so a root that is inactive or lacks the rest of the path does not
      // end the search.
      if (r->name() != rootName || !r->activeInHierarchy()) continue;
      Transform* t = r->transform().find(nameOrPath.substr(slash + 1));
      if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
    return nullptr;
  }
  for (const auto& o : objects_)
    if (o->name() == nameOrPath && o->activeInHierarchy() && !o->isDestroying()) return o.get();
  return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->compareTag(tag) && o->activeInHierarchy() && !o->isDestroying()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->compareTag(tag) && o->activeInHierarchy() && !o->isDestroying()) out.push_back(o.get());
  return out;
}

void Scene::setLive(bool live) {
  if (live_ == live) return;
  live_ = live;
  // Indexes and rereads the size because activation runs component code, which may add roots and
  // reallocate the vector.
  for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->refreshActive();
}

int Scene::rootIndexOf(const GameObject& object) const {
  const auto it = std::find(roots_.begin(), roots_.end(), &object);
  return it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin());
}

void Scene::setRootIndex(GameObject& object, int index) {
  removeRoot(object);
  // The index counts the roots without the object itself. With three roots two remain, so 9
  // becomes 2, the end.
  index = std::clamp(index, 0, static_cast<int>(roots_.size()));
  roots_.insert(roots_.begin() + index, &object);
}

void Scene::addRoot(GameObject& object) { roots_.push_back(&object); }

void Scene::removeRoot(GameObject& object) { std::erase(roots_, &object); }

// Passes ownership to the caller but leaves roots_ as it was. Null means this scene does not own
// the object.
std::unique_ptr<GameObject> Scene::release(GameObject& object) {
  const auto it = std::find_if(objects_.begin(), objects_.end(),
                               [&](const auto& o) { return o.get() == &object; });
  if (it == objects_.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  objects_.erase(it);
  return owned;
}

// Collects the subtree before moving it, parents ahead of children. Neither scene's roots_ changes
// here, so the caller must see to both.
void Scene::moveTo(GameObject& root, Scene& other) {
  std::vector<GameObject*> subtree{&root};
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* c : subtree[i]->transform().children()) subtree.push_back(&c->gameObject());
  for (GameObject* o : subtree) {
    if (auto owned = release(*o)) {
      o->scene_ = &other;
      other.objects_.push_back(std::move(owned));
    }
  }
}

void Scene::destroyAllNow() { runtime_.destroyAllNow(*this); }

}  // namespace engine
