/*
 * Decides which camera on the shared rig is on, with cameraIndex naming the active list entry.
 * OnCreate gathers the cameras and OnBegin switches the first one on; later the button, test
 * drive, photo mode and game-over calls move the switch. The car has to be handed over before an
 * on-car camera is enabled, because that camera asks PlayerAnchors for its anchor while switching
 * on.
 */
#include "camera/PlayerCameraManager.h"

#include "camera/PlayerCameraBase.h"
#include "camera/PlayerCameraGameOver.h"
#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

namespace game {

VAROKETT_COMPONENT(PlayerCameraManager);

namespace {
constexpr float kRigPitchDegrees = 10.0f;  // the rig looks slightly down on the car
}

void PlayerCameraManager::OnCreate() {
  if (cameras.empty()) {
    std::vector<PlayerCameraBase*> own;
    entity().GetComponents(own);
    for (PlayerCameraBase* camera : own) {
      // With the orbit in this list, the camera button would stop on it and SetGameOverCamera
      // would switch it off right after enabling it.
      if (dynamic_cast<PlayerCameraGameOver*>(camera) == nullptr) cameras.emplace_back(camera);
    }
  }
  if (!gameOverCam) gameOverCam = GetComponent<PlayerCameraGameOver>();
  if (cameras.empty()) core::Log::Warning("PlayerCameraManager on '" + entity().name() + "' has no cameras");
}

void PlayerCameraManager::OnBegin() {
  // Everything goes off first, so at most one camera is on whatever state the rig was loaded in.
  for (auto& camera : cameras) {
    if (camera) camera->Disable();
  }
  if (gameOverCam) gameOverCam->Disable();
  // In the main menu the rig waits for a test drive.
  if (scene().name() == "MainMenu") return;
  if (!cameras.empty() && cameras[0]) cameras[0]->Enable();
}

PlayerCameraBase* PlayerCameraManager::ActiveCamera() const {
  if (cameras.empty()) return nullptr;
  const int count = static_cast<int>(cameras.size());
  // An index outside the list falls back to entry 0: index 5 with three cameras gives the first.
  // The entry itself can still be null, so callers check the result.
  const int at = cameraIndex >= 0 && cameraIndex < count ? cameraIndex : 0;
  return cameras[static_cast<size_t>(at)].get();
}

engine::Camera* PlayerCameraManager::CurrentCam() const {
  PlayerCameraBase* active = ActiveCamera();
  return active != nullptr ? active->cam.get() : nullptr;
}

// The old camera goes off before the next comes on: both move the same rig, and a late Disable
// would detach it from the anchor the new camera had just taken.
void PlayerCameraManager::CycleCameras() {
  if (cameras.empty()) return;
  // The main menu's camera transition is cancelled here once that screen exists.
  if (PlayerCameraBase* active = ActiveCamera()) active->Disable();
  cameraIndex = cameraIndex + 1;
  if (cameraIndex < 0 || cameraIndex >= static_cast<int>(cameras.size())) cameraIndex = 0;
  if (PlayerCameraBase* next = ActiveCamera()) next->Enable();
}

// From index 1 of three cameras this takes two steps, 1 to 2 to 0. At index 0 the chase camera is
// simply enabled, as it may be off while the orbit runs.
void PlayerCameraManager::Set3rdPersonCam() {
  if (cameraIndex == 0) {
    if (!cameras.empty() && cameras[0]) cameras[0]->Enable();
  } else {
    // Visit the remaining cameras in order, as the button would; at most one full round.
    for (size_t step = 0; step < cameras.size() && cameraIndex != 0; ++step) CycleCameras();
  }
  if (gameOverCam) gameOverCam->Disable();
}

void PlayerCameraManager::TakeCar(engine::Entity& car) {
  playerCar = car;
  playerRigid = car.GetComponent<engine::Rigidbody>();
  // Held as the component behind the anchors; PlayerAnchors casts it back. A car without anchors
  // leaves this null.
  playerCarController = dynamic_cast<engine::Component*>(car.GetComponent<CarCameraAnchors>());
  if (!playerRigid) core::Log::Warning("PlayerCameraManager: player car '" + car.name() + "' has no Rigidbody");
}

const CarCameraAnchors* PlayerCameraManager::PlayerAnchors() const {
  return dynamic_cast<const CarCameraAnchors*>(playerCarController.get());
}

void PlayerCameraManager::SetPlayerCar(engine::Entity& player) {
  TakeCar(player);
  const engine::Transform& car = player.transform();
  // Multiplying on the right pitches the rig about the car's own sideways axis, whatever way the
  // car is heading.
  transform().SetPositionAndRotation(car.position(), car.rotation() * core::Euler({kRigPitchDegrees, 0.0f, 0.0f}));
}

void PlayerCameraManager::TestDriveCam(bool on, engine::Camera* /*garageCam*/, engine::Entity* car,
                                       const engine::Transform* start) {
  if (!on) {
    for (auto& camera : cameras) {
      if (camera) camera->Disable();
    }
    return;
  }
  if (!cameras.empty() && cameras[0]) cameras[0]->Enable();
  if (start != nullptr) transform().SetPositionAndRotation(start->position(), start->rotation());
  if (car != nullptr) TakeCar(*car);
}

void PlayerCameraManager::Disable() {
  for (auto& camera : cameras) {
    if (camera) camera->Disable();
  }
  // Read before the orbit is switched off, or Enable would never bring it back. A second Disable
  // in a row would record false.
  gameOverCamWasActive = gameOverCam && gameOverCam->enabled();
  if (gameOverCam) gameOverCam->Disable();
}

void PlayerCameraManager::Enable() {
  if (gameOverCamWasActive && gameOverCam) {
    gameOverCam->Enable();
  } else if (PlayerCameraBase* active = ActiveCamera()) {
    active->Enable();
  }
}

void PlayerCameraManager::SetGameOverCamera(engine::Transform& target) {
  if (!gameOverCam) {
    core::Log::Warning("PlayerCameraManager: no game-over camera");
    return;
  }
  gameOverCam->Enable();
  gameOverCam->SetTargetPos(target);
  // The pose is taken while the player's camera is still on, since switching an on-car camera off
  // detaches the rig.
  if (PlayerCameraBase* active = ActiveCamera()) gameOverCam->CopyPosition(active->transform());
  for (auto& camera : cameras) {
    if (camera) camera->Disable();
  }
}

// While the orbit runs, the active entry is disabled and ignores the contact.
void PlayerCameraManager::Collision(const engine::Contact& contact) {
  if (PlayerCameraBase* active = ActiveCamera()) active->Collision(contact);
}

}  // namespace game
