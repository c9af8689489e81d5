/*
 * Each frame has two halves: OnFrame picks a target if none is set and works out the slide, then
 * OnAfterFrame places the camera from both and turns it. TakeOver has to come first, because the
 * chase camera would otherwise go on driving the same rig.
 */
#include "replay/ReplayCamera.h"

#include "camera/PlayerCamera3rdPerson.h"
#include "engine/audio/AudioListener.h"
#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace game {

VAROKETT_COMPONENT(ReplayCamera);

void ReplayCamera::TakeOver() {
  auto* chase = GetComponent<PlayerCamera3rdPerson>();
  if (chase == nullptr) return;
  chase->SetEnabled(false);
  if (chase->cam) {
    chase->cam->SetEnabled(true);
    // The engine camera hangs below a holder object that the rig switches.
    if (engine::Transform* holder = chase->cam->transform().parent()) holder->entity().SetActive(true);
    chase->cam->entity().SetActive(true);
  }
  if (auto* listener = GetComponent<engine::AudioListener>()) listener->SetEnabled(true);
}

void ReplayCamera::OnFrame() {
  if (!target) {
    if (engine::Entity* player = scene().FindWithTag("Player")) target = engine::Ref<engine::Entity>(player);
  }
  // A triangle wave between -maxDistance and +maxDistance.
  distance = -maxDistance + core::PingPong(static_cast<float>(clock().time) * speed, 2.0f * maxDistance);
}

void ReplayCamera::OnAfterFrame() {
  if (!target) return;
  const core::Vec3 at = target->transform().position();
  transform().SetPosition(at + core::Vec3(offset.x, offset.y, distance));
  const core::Vec3 look = at - transform().position();
  // A camera sitting on the target has no direction to face, so it keeps its last rotation.
  if (glm::length(look) < 1e-4f) return;
  const core::Quat wanted = core::Facing(look);
  // With rotationSpeed 5 and a 0.02 s frame, the view covers a tenth of the remaining turn.
  transform().SetRotation(core::Slerp(transform().rotation(), wanted, rotationSpeed * clock().deltaTime));
}

}  // namespace game
