/*
 * Keeps a tree of placements in which each node stores values relative to its parent, and world
 * values are worked out by walking up the chain on every read, so nothing is cached. World setters
 * go the other way: they bring the value into the parent's space and store the local result.
 * Re-parenting has to keep two sides in step, a transform's parent_ and the list that holds it,
 * which is the parent's children_ or, for a null parent_, the scene's roots.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include "core/Misuse.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace engine {

using core::Mat4;
using core::Quat;
using core::Vec3;

namespace {
// Divides axis by axis and gives 0 where the scale is 0, so a flattened axis yields a finite
// value: (6, 4, 5) by (2, 0, 1) is (3, 0, 5).
Vec3 SafeDivide(Vec3 v, Vec3 s) {
  return {s.x != 0.0f ? v.x / s.x : 0.0f, s.y != 0.0f ? v.y / s.y : 0.0f, s.z != 0.0f ? v.z / s.z : 0.0f};
}
}  // namespace

// Afterwards the transform is in no list, neither a parent's nor the roots, so SetParent adds it
// to one straight away.
void Transform::DetachFromParent() {
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
  } else {
    entity_->scene().RemoveRoot(*this);
  }
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // IsChildOf is true for the transform itself, so this refuses self-parenting too. A cycle would
  // make every walk up the parents endless.
  if (newParent != nullptr && newParent->IsChildOf(*this)) {
    core::ReportMisuse("SetParent would make a cycle");
    return;
  }
  // Read before parent_ changes, because these values come from the old chain.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();

  DetachFromParent();
  parent_ = newParent;
  if (newParent != nullptr) {
    newParent->children_.push_back(this);
    // Going under a parent drops the keep-on-load flag; becoming a root leaves it as it was.
    entity_->keepOnLoad_ = false;
  } else {
    entity_->scene().AddRoot(*this);
  }
  if (keepWorld) {
    SetPositionAndRotation(worldPos, worldRot);
    // World scale 6 under a parent of scale 2 stores 3. A parent axis of scale 0 stores 0.
    localScale_ = newParent != nullptr ? SafeDivide(worldScale, newParent->lossyScale()) : worldScale;
  }
  // Comes last, once the new link is in place. A root counts as having an active parent.
  entity_->RefreshActive(newParent == nullptr || newParent->entity().activeInHierarchy());
}

int Transform::siblingIndex() const {
  const auto& list = parent_ != nullptr ? parent_->children_ : entity_->scene().roots();
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// The index counts places after the transform is taken out: moving A to 1 in [A, B, C] gives [B,
// A, C].
void Transform::SetSiblingIndex(int index) {
  auto& list = parent_ != nullptr ? parent_->children_ : entity_->scene().roots_;
  list.erase(std::find(list.begin(), list.end(), this));
  // Negative indices go first and large ones last. SetAsLastSibling relies on this, as it passes
  // the size before removal, one more than the list then holds.
  const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void Transform::SetAsLastSibling() {
  const auto& list = parent_ != nullptr ? parent_->children_ : entity_->scene().roots();
  SetSiblingIndex(static_cast<int>(list.size()));
}

// Follows the first child of each name and never backtracks: if two children are called "a" and
// just the second has a "b", "a/b" gives null. Inactive children are searched too, and an empty
// path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* child : at->children_) {
      if (child->entity_->name() == part) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

Vec3 Transform::position() const {
  return parent_ != nullptr ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const { return parent_ != nullptr ? parent_->rotation() * localRotation_ : localRotation_; }

// A product per axis that ignores rotation between levels, so the skew from a turned child under
// an unevenly scaled parent is not expressed.
Vec3 Transform::lossyScale() const { return parent_ != nullptr ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(Vec3 world) {
  localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(Quat world) {
  world = glm::normalize(world);
  // World rotation is parent * local, so the parent's inverse goes on the left.
  localRotation_ = parent_ != nullptr ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rot) {
  SetPosition(world);
  SetRotation(rot);
}

void Transform::SetForward(Vec3 direction) {
  if (glm::length(direction) < 1e-6f) return;
  LookAt(position() + direction, core::kVecUp);
}

Mat4 Transform::localToWorld() const {
  Mat4 local =
      glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
  return parent_ != nullptr ? parent_->localToWorld() * local : local;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

// Scale, then rotation, then translation, the same order as the matrix in localToWorld. With scale
// 2 at x = 5, local x = 1 becomes 7.
Vec3 Transform::TransformPoint(Vec3 local) const {
  const Vec3 p = localRotation_ * (localScale_ * local) + localPosition_;
  return parent_ != nullptr ? parent_->TransformPoint(p) : p;
}

// Undoes the outermost ancestor first, then this level in reverse order: 7 less 5 is 2, and 2 over
// scale 2 is 1.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Vec3 inParent = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
  return SafeDivide(glm::inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Vec3 Transform::InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }

Vec3 Transform::TransformVector(Vec3 local) const {
  const Vec3 v = localRotation_ * (localScale_ * local);
  return parent_ != nullptr ? parent_->TransformVector(v) : v;
}

Vec3 Transform::InverseTransformVector(Vec3 world) const {
  const Vec3 inParent = parent_ != nullptr ? parent_->InverseTransformVector(world) : world;
  return SafeDivide(glm::inverse(localRotation_) * inParent, localScale_);
}

// A Self offset is turned but not scaled, so an offset of length 1 moves one world unit whatever
// the scale.
void Transform::Translate(Vec3 offset, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
  const Quat q = core::Euler(eulerDegrees);
  if (space == Space::Self) {
    // Multiplying on the right turns about the transform's own axes; on the left, as below, about
    // the world's.
    localRotation_ = glm::normalize(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
  if (glm::length(axis) < 1e-9f) return;
  const Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  if (space == Space::Self) {
    localRotation_ = glm::normalize(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::RotateAround(Vec3 worldPoint, Vec3 worldAxis, float degrees) {
  if (glm::length(worldAxis) < 1e-9f) return;
  const Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(worldAxis));
  // Both arguments are computed from the old placement before either is stored. Half a turn puts a
  // point 2 units from the axis 2 units away on the other side.
  SetPositionAndRotation(worldPoint + q * (position() - worldPoint), q * rotation());
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
  const Vec3 dir = worldPoint - position();
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(core::Facing(dir, worldUp));
}

}  // namespace engine
