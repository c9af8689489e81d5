/*
 * Carries the HUD's inputs into the player's car and the car's damage back to the HUD. Each frame
 * the component passes the MobileControls values through SendDriverInputs to the controller,
 * provided the HUD is bound to this very car; the same test gates the recolouring of the damage
 * diagram. Listeners on the car's parts are added in OnBegin and removed by id in OnDestroy. The
 * free functions get a car ready for this role, check that it can be driven, or take the role away
 * again.
 */
#include "vehicle/CarPlayer.h"

#include <algorithm>

#include "camera/PlayerCameraManager.h"
#include "damage/CarPart.h"
#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "menu/UICarPart.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

void SendDriverInputs(Mox_CarControllerV3& car, float accel, float brake, float steer, bool nitro, float handbrake) {
  // The cut is total, not proportional: accel 1 with brake 0.2 sends gas 0 and brake 0.2.
  car.gasInput = brake > 0.0f ? 0.0f : accel;
  car.brakeInput = brake;
  car.steerInput = steer;
  // Boost is a multiplier, so it rests at 1 and not at 0.
  car.boostInput = nitro ? kNitroBoostInput : 1.0f;
  car.handbrakeInput = handbrake;
}

namespace {

// Reuses an object of that name if the car already has one, so no duplicate is made. Its position
// and rotation are overwritten either way.
engine::Entity& Anchor(engine::Entity& car, const char* name, core::Vec3 at) {
  engine::Transform* existing = car.transform().Find(name);
  engine::Entity& e = existing != nullptr ? existing->entity() : car.scene().CreateEntity(name, &car.transform());
  e.transform().SetLocalPosition(at);
  e.transform().SetLocalRotation(core::IdentityQuat());
  return e;
}

}  // namespace

void StripPlayerParts(engine::Entity& car) {
  if (auto* player = car.GetComponent<CarPlayer>()) car.scene().DestroyNow(*player);
  // The camera's whole object goes, not just the component, and with it whatever else sits on that
  // object.
  for (engine::Camera* camera : car.GetComponentsInChildren<engine::Camera>(true))
    car.scene().DestroyNow(camera->entity());
}

bool CheckDrivable(engine::Entity& car) {
  const auto* controller = car.GetComponent<Mox_CarControllerV3>();
  // The order matters: the controller must be known to exist before its rigid body and wheels are
  // read. Only the first lack found is reported.
  const char* missing = controller == nullptr                   ? "car controller"
                        : controller->rigid == nullptr          ? "rigid body"
                        : controller->allWheelColliders.empty() ? "wheels"
                                                                : nullptr;
  if (missing != nullptr) car.scene().DeclareUnusable("the player's car " + car.name() + " has no " + missing);
  return missing == nullptr;
}

CarPlayer& EnsureCarPlayer(engine::Entity& car) {
  CarPlayer* player = car.GetComponent<CarPlayer>();
  if (player == nullptr) {
    player = &car.AddComponent<CarPlayer>();
    // Anchors from the front wheels: the eye over the left seat, the hood ahead of the
    // screen, the wheel cameras just outside and behind the front wheels.
    core::Vec3 fl(-0.75f, 0.35f, 1.3f), fr(0.75f, 0.35f, 1.3f);
    // The values above stand in when there is no controller or front collider; each side falls
    // back on its own.
    if (auto* c = car.GetComponent<Mox_CarControllerV3>()) {
      if (c->FrontLeftWheelCollider) fl = c->FrontLeftWheelCollider->transform().localPosition();
      if (c->FrontRightWheelCollider) fr = c->FrontRightWheelCollider->transform().localPosition();
    }
    // With the fallback wheel at (-0.75, 0.35, 1.3) the eye lands at (-0.3, 1.2, 0.065) and the
    // hood camera at (0, 1.05, 0.715).
    player->cameraFP = &Anchor(car, "CameraFP", {fl.x * 0.4f, fl.y + 0.85f, fl.z * 0.05f});
    player->cameraHood = &Anchor(car, "CameraHood", {0.0f, fl.y + 0.7f, fl.z * 0.55f});
    player->cameraWheelL = &Anchor(car, "CameraWheelL", {fl.x - 0.25f, fl.y + 0.1f, fl.z - 0.7f});
    player->cameraWheelR = &Anchor(car, "CameraWheelR", {fr.x + 0.25f, fr.y + 0.1f, fr.z - 0.7f});
  }
  // Also reached by a CarPlayer that was there before and may be switched off; its anchors are
  // left as they are.
  player->SetEnabled(true);
  return *player;
}

void CarPlayer::OnCreate() { car_controller = GetComponent<Mox_CarControllerV3>(); }

void CarPlayer::OnBegin() {
  mobile = MobileControls::I();
  for (CarPart* part : entity().GetComponentsInChildren<CarPart>(true)) {
    // The listener keeps a Ref instead of the raw pointer, so it can tell when the part is gone.
    const engine::Ref<CarPart> ref(part);
    const int id = part->onHealthChange.Add([this, ref] {
      if (const CarPart* p = ref.get()) DamagedPart(*p);
    });
    partListeners_.push_back({ref, id});
  }
}

void CarPlayer::OnDestroy() {
  // The listeners capture this, so they must not outlive the component. Parts that are already
  // gone are passed over.
  for (const PartListener& l : partListeners_) {
    if (CarPart* p = l.part.get()) p->onHealthChange.Remove(l.id);
  }
  partListeners_.clear();
}

bool CarPlayer::HudDrivesThisCar() const {
  const MobileControls* m = mobile.get();
  // The test of car_controller keeps two empty references from counting as a match.
  return m != nullptr && car_controller && m->car.get() == car_controller.get();
}

void CarPlayer::OnFrame() {
  // The HUD may be made after OnBegin, so the lookup is repeated while the reference is empty.
  if (!mobile) mobile = MobileControls::I();
  if (!HudDrivesThisCar()) return;
  const MobileControls& m = *mobile;
  const float accel = m.powerInput;
  const float brake = std::clamp(m.brakeInput, 0.0f, 1.0f);
  const float steer = m.steerInput;
  // The HUD's boost value is only a yes or no here; its strength is set in SendDriverInputs.
  const bool nitro = m.boostInput > 0.0f;
  input = {accel, brake, steer, nitro ? 1.0f : 0.0f};
  SendInputs(accel, brake, steer, nitro, m.handbrakeInput);
}

void CarPlayer::SendInputs(float accel, float brake, float steer, bool nitro, float handbrake) {
  if (Mox_CarControllerV3* c = car_controller.get()) SendDriverInputs(*c, accel, brake, steer, nitro, handbrake);
}

void CarPlayer::DamagedPart(const CarPart& part) {
  if (!HudDrivesThisCar()) return;
  MobileControls& m = *mobile;
  engine::Ref<UICarPart>* piece = nullptr;
  switch (part.part) {
    case CarPart::Part::Body: piece = &m.carBody; break;
    case CarPart::Part::Engine: piece = &m.carEngine; break;
    case CarPart::Part::Wheel_FL: piece = &m.carWheelFL; break;
    case CarPart::Part::Wheel_FR: piece = &m.carWheelFR; break;
    case CarPart::Part::Wheel_RL: piece = &m.carWheelRL; break;
    case CarPart::Part::Wheel_RR: piece = &m.carWheelRR; break;
  }
  UICarPart* ui = piece != nullptr ? piece->get() : nullptr;
  // Reached by a part with no piece on the diagram and by a HUD slot left empty.
  if (ui == nullptr) return;
  engine::Color c = engine::Color::Black();
  if (part.currentHealth > 0.0f) {
    // Health 50 of 100 gives 0.5, half way from red to white. A maximum of 0 counts as 0, full
    // red, which avoids the division; health of 0 or less never gets here and stays black.
    const float t = part.maxHealth != 0.0f ? part.currentHealth / part.maxHealth : 0.0f;
    c = core::Lerp(engine::Color::Red(), engine::Color::White(), t);
  }
  ui->SetColorTarget(c, true, engine::Color::Yellow());
}

void CarPlayer::CrashContact(const engine::Contact& contact) {
  if (PlayerCameraManager* cameras = PlayerCameraManager::I()) cameras->Collision(contact);
}

void CarPlayer::CrashWord(const std::string& word) {
  if (MobileControls* m = MobileControls::I()) m->CrashPopup(word);
}

// Recolours the same carBody icon that DamagedPart uses for the Body part, but with a colour
// chosen by the caller.
void CarPlayer::HealthColor(core::Color color) {
  MobileControls* m = MobileControls::I();
  if (UICarPart* icon = m != nullptr ? m->carBody.get() : nullptr)
    icon->SetColorTarget(color, true, engine::Color::Yellow());
}

VAROKETT_COMPONENT(CarPlayer);

}  // namespace game
