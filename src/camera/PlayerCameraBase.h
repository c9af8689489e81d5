#pragma once
// What every player camera shares: the engine camera it drives, the field of view range
// it works in, and the screen shake after hard contacts. The manager on the same rig
// object switches cameras through Enable and Disable.
#include "core/Math.h"
#include "core/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
struct Contact;
}

namespace game {

class PlayerCameraManager;

class PlayerCameraBase : public engine::Component {
 public:
  static constexpr int kHookOrder = 100;  // after every car moved this frame

  engine::Ref<engine::Camera> cam;  // the engine camera this one drives (below the rig)
  float targetFieldOfView = 60.0f;  // field of view being blended to (degrees); typical 60
  float minimumFOV = 55.0f;         // field of view standing still, before the wobble (degrees); typical 55
  float maximumFOV = 70.0f;         // field of view at full speed, before the wobble (degrees); typical 70
  float shakeMaxDistance = 0.5f;    // largest shake offset at full shake time (m); typical 0.5

  // Run-time state.
  engine::Ref<PlayerCameraManager> manager;
  float shakeTimer = 0.0f;      // shake time left (s)
  float shakeForce = 0.0f;      // speed the shake offset moves at (m/s)
  core::Vec3 curOffset{0.0f};   // current shake offset (m)
  core::Vec3 offsetGoal{0.0f};  // shake offset being moved towards (m)

  // Switches the component and the object directly above its engine camera.
  virtual void Enable();
  // Also detaches the rig from whatever car anchor it hung on.
  virtual void Disable();
  // A disabled camera ignores contacts.
  virtual void Collision(const engine::Contact& contact);
  // Strength is a relative speed (m/s); 50 and above shakes hardest.
  virtual void Screenshake(float strength);
  // Moves the rig by the shake offset; each camera calls it at the end of its frame step.
  void ApplyScreenshake();

  void OnCreate() override;

 protected:
  template <class V>
  void VisitBase(V& v) {
    v("cam", cam);
    v("targetFieldOfView", targetFieldOfView);
    v("minimumFOV", minimumFOV);
    v("maximumFOV", maximumFOV);
    v("shakeMaxDistance", shakeMaxDistance);
  }

  // The object directly above the engine camera, which Enable and Disable switch.
  engine::Entity* CameraHolder() const;
  float DeltaTime() const;

 private:
  core::Rng shakeRng_{0x5AC3};  // the shake is for the eye: it keeps off the game's shared sequence
};

}  // namespace game
