/*
 * Places the camera after each frame, either trailing the player's car with smoothing or fitted
 * over the bounds of the course. Both views ask the game manager for their subject and leave the
 * camera where it is when there is none.
 */
#include "camera/RaceViewCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "mode/GameManagerBase.h"

namespace game {

VAROKETT_COMPONENT(RaceViewCamera);

void RaceViewCamera::OnAfterFrame() {
  if (overview) {
    Overview();
    return;
  }
  GameManagerBase* mode = GameManagerBase::I();
  engine::Entity* car = mode != nullptr ? mode->playerCarTransform.get() : nullptr;
  if (car == nullptr) return;
  const engine::Transform& t = car->transform();
  core::Vec3 back = t.forward();
  back.y = 0.0f;
  // This holds the car's flattened forward direction, which is subtracted below to get behind it.
  // A car pointing straight up or down leaves almost no length to normalize, so world forward
  // stands in.
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : core::kVecForward;
  const core::Vec3 wanted = t.position() - back * distance + core::kVecUp * height;
  // The first placement with a car jumps there; later, 6 * 1/60 s closes a tenth of the gap. The
  // clamp stops a long frame from overshooting.
  const float blend = placed_ ? std::clamp(follow * clock().deltaTime, 0.0f, 1.0f) : 1.0f;
  transform().SetPosition(glm::mix(transform().position(), wanted, blend));
  transform().LookAt(t.position() + core::kVecUp * 1.0f + back * 4.0f);
  placed_ = true;
}

void RaceViewCamera::Overview() {
  GameManagerBase* mode = GameManagerBase::I();
  const std::span<const core::Vec3> course = mode != nullptr ? mode->CoursePoints() : std::span<const core::Vec3>{};
  if (course.empty()) return;
  core::Vec3 lo(1e9f), hi(-1e9f);
  for (const core::Vec3& p : course) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const core::Vec3 center = 0.5f * (lo + hi);
  // A 400 by 200 m course gives 400, putting the camera 340 m above its centre and 180 m back.
  const float span = std::max(hi.x - lo.x, hi.z - lo.z);
  // Seen from the south, steeply, with the whole loop in a 60 degree view.
  transform().SetPosition(center + core::Vec3(0.0f, span * 0.85f, -span * 0.45f));
  transform().LookAt(center);
}

}  // namespace game
