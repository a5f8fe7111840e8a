/*
 * Stores placement relative to the parent and works out world values on demand by walking up the
 * parent chain, with nothing cached. World setters convert their input to local values through the
 * same chain run backwards. Each placement change restamps the transform and its whole subtree,
 * which lets other systems notice movement. Root transforms have no sibling list of their own, so
 * their order is kept by the scene.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {
// Shared by all transforms, so a stamp is not handed out twice. New transforms start at 1 and the
// first change gives 2. The plain counter relies on everything running on one thread.
uint64_t g_nextStamp = 1;

// True means the caller must drop the value and leave the transform as it was.
bool refuseNonFinite(bool finite, const Transform& t, const char* what) {
  if (finite) return false;
  logWarning("ignored a {} that is not a finite number on '{}'", what, t.gameObject().name());
  return true;
}

Vector3 divideScale(Vector3 v, Vector3 s) {
  return {math::safeDivide(v.x, s.x), math::safeDivide(v.y, s.y), math::safeDivide(v.z, s.z)};
}
}  // namespace

// Descendants are stamped too, since their world placement follows this one. The cost grows with
// the size of the subtree.
void Transform::markChanged() {
  changeStamp_ = ++g_nextStamp;
  for (Transform* c : children_) c->markChanged();
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// Takes one name per round: "arm/hand" looks for "arm", then goes on with "hand". An empty path
// gives this transform itself. The first child with a matching name is taken without backtracking,
// so a second "arm" is not tried when the first has no "hand". Active state plays no part.
Transform* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* c : at->children_)
      if (c->owner_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::siblingIndex() const {
  if (!parent_) return owner_->scene().rootIndexOf(*owner_);
  const auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::setSiblingIndex(int index) {
  if (!parent_) {
    owner_->scene().setRootIndex(*owner_, index);
    return;
  }
  auto& list = parent_->children_;
  list.erase(std::find(list.begin(), list.end(), this));
  // The index counts the siblings without this one: moving A to 1 in A, B, C leaves B, C and gives
  // B, A, C.
  index = math::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

// Does not enter the object among the scene's roots; that is left to the caller.
void Transform::detachFromParent() {
  if (!parent_) return;
  auto& list = parent_->children_;
  list.erase(std::find(list.begin(), list.end(), this));
  parent_ = nullptr;
}

bool Transform::setParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return true;
  // isChildOf is also true for the transform itself, so this one test refuses both self-parenting
  // and cycles, which would make the upward walks endless.
  if (newParent && newParent->isChildOf(*this)) {
    logWarning("cannot parent '{}' to its own descendant '{}'", owner_->name(),
               newParent->owner_->name());
    return false;
  }
  // Read before reparenting, because these values are computed through the old parent.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  owner_->reparent(newParent);
  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->inverseTransformPoint(worldPos);
      // World rotation is parent times local, so the parent's inverse goes on the left.
      // Normalizing keeps rounding errors from building up.
      localRotation_ = (parent_->rotation().inverse() * worldRot).normalized();
      // A world scale of 2 under a parent scale of 4 becomes a local 0.5.
      localScale_ = divideScale(worldScale, parent_->lossyScale());
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  // Needed even when the local values stay, as a new parent alone can shift the world placement.
  markChanged();
  return true;
}

void Transform::setLocalPosition(Vector3 p) {
  if (refuseNonFinite(p.isFinite(), *this, "position")) return;
  localPosition_ = p;
  markChanged();
}

void Transform::setLocalRotation(Quaternion q) {
  if (refuseNonFinite(q.isFinite(), *this, "rotation")) return;
  localRotation_ = q.normalized();
  markChanged();
}

void Transform::setLocalScale(Vector3 s) {
  if (refuseNonFinite(s.isFinite(), *this, "scale")) return;
  localScale_ = s;
  markChanged();
}

Vector3 Transform::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(Vector3 p) {
  if (refuseNonFinite(p.isFinite(), *this, "position")) return;
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  markChanged();
}

void Transform::setRotation(Quaternion q) {
  if (refuseNonFinite(q.isFinite(), *this, "rotation")) return;
  localRotation_ = (parent_ ? parent_->rotation().inverse() * q : q).normalized();
  markChanged();
}

// Each part is checked on its own, so a refused rotation still leaves the new position in place.
void Transform::setPositionAndRotation(Vector3 p, Quaternion q) {
  setPosition(p);
  setRotation(q);
}

// Scales, rotates, then shifts, and hands the result up to the parent. With position (1,0,0), no
// rotation and scale 2, the point (3,0,0) becomes (7,0,0).
Vector3 Transform::transformPoint(Vector3 p) const {
  const Vector3 local = localPosition_ + localRotation_ * Vector3::scale(localScale_, p);
  return parent_ ? parent_->transformPoint(local) : local;
}

// Undoes transformPoint in the opposite order, outermost ancestor first. In the same example
// (7,0,0) loses the shift to give (6,0,0), and dividing by 2 returns (3,0,0).
Vector3 Transform::inverseTransformPoint(Vector3 p) const {
  const Vector3 inParent = parent_ ? parent_->inverseTransformPoint(p) : p;
  return divideScale(localRotation_.inverse() * (inParent - localPosition_), localScale_);
}

Vector3 Transform::transformVector(Vector3 v) const {
  const Vector3 local = localRotation_ * Vector3::scale(localScale_, v);
  return parent_ ? parent_->transformVector(local) : local;
}

Vector3 Transform::inverseTransformVector(Vector3 v) const {
  const Vector3 inParent = parent_ ? parent_->inverseTransformVector(v) : v;
  return divideScale(localRotation_.inverse() * inParent, localScale_);
}

// In Self space the delta is turned but not scaled, so its length stays in world metres.
void Transform::translate(Vector3 delta, Space relativeTo) {
  setPosition(position() + (relativeTo == Space::Self ? transformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
// Swapping the order would swap the two meanings.
void Transform::rotate(Vector3 eulerDegrees, Space relativeTo) {
  const Quaternion q = Quaternion::euler(eulerDegrees);
  if (relativeTo == Space::Self)
    setLocalRotation(localRotation_ * q);
  else
    setRotation(q * rotation());
}

void Transform::rotate(Vector3 axis, float degrees, Space relativeTo) {
  const Quaternion q = Quaternion::angleAxis(degrees, axis);
  if (relativeTo == Space::Self)
    setLocalRotation(localRotation_ * q);
  else
    setRotation(q * rotation());
}

void Transform::rotateAround(Vector3 point, Vector3 axis, float degrees) {
  const Quaternion q = Quaternion::angleAxis(degrees, axis);
  // Swings the offset from the pivot: half a turn about the up axis through the origin takes
  // (1,0,0) to (-1,0,0). The next step turns the object by the same amount, so it keeps its face
  // to the pivot.
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void Transform::lookAt(Vector3 target, Vector3 worldUp) {
  const Vector3 d = target - position();
  // Closer than about a micrometre there is no usable direction, so the rotation stays.
  if (d.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::lookRotation(d, worldUp));
}

}  // namespace engine
