#pragma once
// Placement of a GameObject: local position (m), rotation and scale relative
// to its parent, and the ordered list of its children. Setters ignore values
// that are not finite, so a NaN never reaches the scene.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  GameObject& gameObject() const { return *owner_; }

  // ---- hierarchy ----
  Transform* parent() const { return parent_; }
  // With worldPositionStays the world placement is kept, else the local one.
  // Refuses to parent an object to itself or to one of its descendants.
  bool setParent(Transform* newParent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  // A direct child by name, or a path of names "arm/hand/gun".
  Transform* find(std::string_view path) const;
  Transform& root();
  bool isChildOf(const Transform& ancestor) const;  // true for itself too
  int siblingIndex() const;
  void setSiblingIndex(int index);

  // ---- local placement ----
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vector3 p);
  void setLocalRotation(Quaternion q);
  void setLocalScale(Vector3 s);
  void setLocalEulerAngles(Vector3 degrees) { setLocalRotation(Quaternion::euler(degrees)); }

  // ---- world placement ----
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  // World scale as the product of the local scales (exact without skew).
  Vector3 lossyScale() const;
  void setPosition(Vector3 p);
  void setRotation(Quaternion q);
  void setEulerAngles(Vector3 degrees) { setRotation(Quaternion::euler(degrees)); }
  void setPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  // Local to world for points (position, rotation, scale), directions
  // (rotation only) and vectors (rotation and scale); and the inverses. A zero
  // scale axis maps back to 0 instead of infinity.
  Vector3 transformPoint(Vector3 p) const;
  Vector3 inverseTransformPoint(Vector3 p) const;
  Vector3 transformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 inverseTransformDirection(Vector3 d) const { return rotation().inverse() * d; }
  Vector3 transformVector(Vector3 v) const;
  Vector3 inverseTransformVector(Vector3 v) const;

  void translate(Vector3 delta, Space relativeTo = Space::Self);
  void rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
  void rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
  void rotateAround(Vector3 point, Vector3 axis, float degrees);
  void lookAt(Vector3 target, Vector3 worldUp = Vector3::up());

  // Bumped whenever this transform or one of its ancestors moves; systems
  // compare it to know what to sync.
  uint64_t changeStamp() const { return changeStamp_; }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Runtime;
  explicit Transform(GameObject* owner) : owner_(owner) {}
  void markChanged();
  void detachFromParent();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  uint64_t changeStamp_ = 1;
};

}  // namespace engine
