#include "race/RacerPointer.h"

#include "engine/data/Reflection.h"
#include "engine/scene/Transform.h"

namespace game {

VAROKETT_COMPONENT(RacerPointer);

void RacerPointer::OnBegin() {
  if (target) wantedHeight = target->transform().position().y + height;
}

void RacerPointer::OnFrame() {
  if (!target) return;
  const engine::Transform& racer = target->transform();
  const core::Vec3 at = racer.position();
  transform().SetPosition(core::Vec3(at.x, wantedHeight, at.z));
  // Only the turn about the vertical axis: the rotation's x and z parts set to 0.
  core::Quat q = racer.rotation();
  q.x = 0.0f;
  q.z = 0.0f;
  transform().SetRotation(glm::normalize(q));
}

}  // namespace game
