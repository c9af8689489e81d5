/*
 * Picks the background picture once at the start, then turns the object by scaled time, so the
 * spin stops when game time does.
 */
#include "camera/RotateAround.h"

#include "core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"

namespace game {

VAROKETT_COMPONENT(RotateAround);

void RotateAround::OnBegin() {
  if (bgs.empty() || !bg) return;
  bg->texture = bgs[static_cast<size_t>(core::Random::Range(0, static_cast<int>(bgs.size())))];
}

void RotateAround::OnFrame() {
  engine::Transform& self = transform();
  const core::Vec3 centre = rotationCenter ? rotationCenter->transform().position() : self.position();
  // Turning about the axis leaves the axis itself unchanged, so converting it again each frame
  // keeps the spin steady.
  self.RotateAround(centre, self.TransformDirection(rotateAround), rotationSpeed * clock().deltaTime);
}

}  // namespace game
