#pragma once
// Placement of an entity: local position, rotation and scale under an optional parent.
// World values are derived from the parent chain on demand.
#include <string_view>
#include <vector>

#include "core/Math.h"

namespace engine {

class Entity;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(Entity& owner) : entity_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Entity& entity() const { return *entity_; }

  // Hierarchy. Children are kept in order; hierarchy order is depth first.
  Transform* parent() const { return parent_; }
  // Re-parent; keepWorld keeps the world placement, else the local values are kept.
  void SetParent(Transform* newParent, bool keepWorld = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform& GetChild(int index) const { return *children_[static_cast<size_t>(index)]; }
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Child by name, or a "a/b/c" path of names below this transform.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& other) const;  // true for itself too

  core::Vec3 localPosition() const { return localPosition_; }
  core::Quat localRotation() const { return localRotation_; }
  core::Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(core::Vec3 p) { localPosition_ = p; }
  void SetLocalRotation(core::Quat q) { localRotation_ = glm::normalize(q); }
  void SetLocalScale(core::Vec3 s) { localScale_ = s; }
  core::Vec3 localEulerAngles() const { return core::ToEuler(localRotation_); }
  void SetLocalEulerAngles(core::Vec3 degrees) { localRotation_ = core::Euler(degrees); }

  core::Vec3 position() const;
  core::Quat rotation() const;
  core::Vec3 lossyScale() const;
  void SetPosition(core::Vec3 world);
  void SetRotation(core::Quat world);
  void SetPositionAndRotation(core::Vec3 world, core::Quat rotation);
  core::Vec3 eulerAngles() const { return core::ToEuler(rotation()); }
  void SetEulerAngles(core::Vec3 degrees) { SetRotation(core::Euler(degrees)); }

  core::Vec3 forward() const { return rotation() * core::kVecForward; }
  core::Vec3 right() const { return rotation() * core::kVecRight; }
  core::Vec3 up() const { return rotation() * core::kVecUp; }
  void SetForward(core::Vec3 direction);

  core::Mat4 localToWorld() const;
  core::Mat4 worldToLocal() const;
  core::Vec3 TransformPoint(core::Vec3 local) const;
  core::Vec3 InverseTransformPoint(core::Vec3 world) const;
  // Directions ignore scale; vectors do not.
  core::Vec3 TransformDirection(core::Vec3 local) const { return rotation() * local; }
  core::Vec3 InverseTransformDirection(core::Vec3 world) const;
  core::Vec3 TransformVector(core::Vec3 local) const;
  core::Vec3 InverseTransformVector(core::Vec3 world) const;

  void Translate(core::Vec3 offset, Space space = Space::Self);
  void Rotate(core::Vec3 eulerDegrees, Space space = Space::Self);
  void Rotate(core::Vec3 axis, float degrees, Space space = Space::Self);
  void RotateAround(core::Vec3 worldPoint, core::Vec3 worldAxis, float degrees);
  // Turns the forward axis to the point, keeping up as close to worldUp as it can.
  void LookAt(core::Vec3 worldPoint, core::Vec3 worldUp = core::kVecUp);

 private:
  friend class Entity;
  friend class Scene;
  void DetachFromParent();

  Entity* entity_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  core::Vec3 localPosition_{0.0f};
  core::Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  core::Vec3 localScale_{1.0f};
};

}  // namespace engine
