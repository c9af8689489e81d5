#pragma once
// The player's camera rig: holds the chase, first-person and wheel cameras (on this same
// object) and the game-over orbit, switches between them on the camera button, hands
// them the player's car and forwards its contacts to the active camera. Photo mode and
// the garage test drive switch it off and on.
#include <vector>

#include "camera/CarCameraAnchors.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Singleton.h"

namespace engine {
struct Contact;
}

namespace game {

class PlayerCameraBase;
class PlayerCameraGameOver;

class PlayerCameraManager : public engine::Component, public engine::SceneSingleton<PlayerCameraManager> {
 public:
  // The cameras in the order the camera button visits them; index 0 is the chase camera.
  // Left empty, it is this object's cameras in component order (the game-over one aside);
  // the rig template leaves it empty, as a reference by object path names only the first
  // camera on an object.
  std::vector<engine::Ref<PlayerCameraBase>> cameras;
  engine::Ref<PlayerCameraGameOver> gameOverCam;  // the orbit after a derby; found on this object when unset

  // Run-time state.
  int cameraIndex = 0;  // the active entry of `cameras`
  engine::Ref<engine::Entity> playerCar;
  engine::Ref<engine::Component> playerCarController;  // the car's driver, which offers the anchors
  engine::Ref<engine::Rigidbody> playerRigid;
  bool gameOverCamWasActive = false;  // the orbit was on when the rig was last switched off

  template <class V>
  void Visit(V& v) {
    v("cameras", cameras);
    v("gameOverCam", gameOverCam);
  }

  // The engine camera of the active entry, or null without cameras.
  engine::Camera* CurrentCam() const;
  PlayerCameraBase* ActiveCamera() const;
  // Where the on-car cameras hang, or null when the car offers no anchors.
  const CarCameraAnchors* PlayerAnchors() const;

  // The camera button: the next camera, wrapping to the chase camera after the last.
  void CycleCameras();
  // Back to the chase camera, and the game-over orbit off (a replay restarts).
  void Set3rdPersonCam();
  // Hands the player's car to the cameras and puts the rig on it, tipped 10 degrees down.
  void SetPlayerCar(engine::Entity& player);
  // The garage test drive: on, the chase camera starts from `start` and glides to `car`;
  // off, every camera is switched off. The garage camera is not needed here.
  void TestDriveCam(bool on, engine::Camera* garageCam, engine::Entity* car, const engine::Transform* start);
  // Photo mode opens: everything off, remembering whether the orbit was running.
  void Disable();
  // Photo mode closes: the same view as before comes back.
  void Enable();
  // The end of a derby: the orbit takes over from where the player's view is.
  void SetGameOverCamera(engine::Transform& target);
  // A contact the player's car accepted, for the active camera's shake and jolt.
  void Collision(const engine::Contact& contact);

  void OnCreate() override;
  void OnBegin() override;

 private:
  void TakeCar(engine::Entity& car);
};

}  // namespace game
