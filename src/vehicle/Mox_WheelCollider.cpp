/*
 * Connects one physics wheel to its surface, smoke, skidmarks and visible model. Setup finds the
 * car, sets the wheel's mass and makes the smoke emitter, and OnBegin applies camber and starting
 * friction. FixedUpdateWC reads the contact, applies a new surface's grip, derives the slips and
 * then lays marks and switches smoke. UpdateWC places the model and the emitter from the current
 * pose. Both updates do nothing while the component is disabled.
 */
#include "vehicle/Mox_WheelCollider.h"

#include <cmath>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Quality.h"
#include "engine/scene/Scene.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_Skidmarks.h"

namespace game {
namespace {
bool LowQuality() { return engine::Quality::LevelIndex() == 0; }

// A null collider is looked up as a null material, so the settings choose the surface in that case
// too.
const GroundType& GroundFor(const engine::Collider* collider) {
  GameSettings* settings = GameSettings::I();
  if (settings == nullptr) return Mox_WheelCollider::FallbackGround();
  return settings->GetGroundType(collider != nullptr ? collider->material().get() : nullptr);
}

const GroundType& DefaultGround() {
  GameSettings* settings = GameSettings::I();
  return settings != nullptr ? settings->defaultType : Mox_WheelCollider::FallbackGround();
}
}  // namespace

const GroundType& Mox_WheelCollider::FallbackGround() {
  // The object is static because gT and frictionGround_ keep its address after the call.
  static const GroundType fallback = [] {
    GroundType g;
    g.skidParticlesIndex = ParticleManager::IdSkid;
    g.skidmarks = false;
    return g;
  }();
  return fallback;
}

engine::WheelCollider* Mox_WheelCollider::WC() {
  if (wheelCollider == nullptr) wheelCollider = GetComponent<engine::WheelCollider>();
  return wheelCollider;
}

engine::WheelFrictionCurve Mox_WheelCollider::SetFrictionCurves(engine::WheelFrictionCurve curve, float extremumSlip,
                                                                float extremumValue, float asymptoteSlip,
                                                                float asymptoteValue) {
  curve.extremumSlip = extremumSlip;
  curve.extremumValue = extremumValue;
  curve.asymptoteSlip = asymptoteSlip;
  curve.asymptoteValue = asymptoteValue;
  return curve;
}

void Mox_WheelCollider::OnCreate() { Setup(); }

void Mox_WheelCollider::Setup() {
  if (setUp_) return;
  // Set before the checks below, so a wheel without its collider or car reports the error once and
  // is not tried again.
  setUp_ = true;
  carController = entity().GetComponentInParent<Mox_CarControllerV3>();
  engine::WheelCollider* wc = WC();
  if (carController == nullptr || wc == nullptr) {
    core::Log::Error("Mox_WheelCollider '" + entity().name() +
                     "' needs a wheel collider and a car controller above it");
    return;
  }
  rigid = carController->GetComponent<engine::Rigidbody>();
  // The wheel's mass follows the car's: 1500 with a radius of 0.35 gives 52.5.
  if (rigid != nullptr) wc->mass = (rigid->mass / 10.0f) * wc->radius;
  forwardFrictionCurve = wc->forwardFriction;
  sidewaysFrictionCurve = wc->sidewaysFriction;
  // The original stiffness is saved because the curves are later overwritten with surface values,
  // and WriteFriction starts from the originals.
  orgForwardStiffness = forwardFrictionCurve.stiffness;
  orgSidewaysStiffness = sidewaysFrictionCurve.stiffness;
  wc->forwardFriction = forwardFrictionCurve;
  wc->sidewaysFriction = sidewaysFrictionCurve;

  engine::Entity& spawn = scene().CreateEntity("psSpawn", &transform());
  // Places the smoke point three quarters of a radius below the wheel's centre, just above the
  // bottom of the tyre.
  spawn.transform().SetLocalPosition({0.0f, -0.75f * wc->radius, 0.0f});
  spawn.transform().SetLocalRotation(core::IdentityQuat());
  psSpawn = &spawn;

  if (ParticleManager* pm = ParticleManager::I()) {
    const engine::ParticleEmitter* t = pm->Emitter(ParticleManager::IdSkid);
    psS = pm->AddCustomPS(ParticleManager::IdSkid, false, t ? t->maxEmissionRate() : 0.0f, t ? t->lifetime.y : 1.0f,
                          t ? t->startColor : engine::Color{}, {0.5f, 0.75f}, t ? t->startSpeed.y : 0.0f);
  }
  // Gives readers of gT a surface before the first ground contact.
  gT = &DefaultGround();
  const core::Vec3 local = transform().localPosition();
  // Side and axle come from the wheel's local position under its parent, and OnBegin relies on
  // both flags to choose camber.
  leftWheel = local.x < 0.0f;
  frontWheel = local.z > 0.0f;
}

void Mox_WheelCollider::OnBegin() {
  engine::WheelCollider* wc = WC();
  if (carController == nullptr || wc == nullptr) return;
  camber = frontWheel ? carController->frontCamber : carController->rearCamber;
  core::Vec3 e = transform().localEulerAngles();
  // The sign is mirrored so both sides lean symmetrically: a camber of -2 turns the left wheel by
  // 2 and the right by -2.
  e.z = leftWheel ? -camber : camber;
  transform().SetLocalEulerAngles(e);
  // frictionGround_ is left alone here, so the first contact still replaces these values with the
  // surface's own.
  WriteFriction();
  wc->wheelDampingRate = 1.0f;
}

void Mox_WheelCollider::WriteFriction() {
  engine::WheelCollider* wc = WC();
  if (wc == nullptr) return;
  forwardFrictionCurve.stiffness = orgForwardStiffness;
  sidewaysFrictionCurve.stiffness = orgSidewaysStiffness * tractionHelpedSidewaysStiffness;
  wc->forwardFriction = forwardFrictionCurve;
  wc->sidewaysFriction = sidewaysFrictionCurve;
}

// A switched-off wheel (the garage's wheel-spin preview) leaves its model and smoke to
// whoever switched it off.
void Mox_WheelCollider::UpdateWC() {
  engine::WheelCollider* wc = WC();
  if (wc == nullptr || !enabled()) return;
  wc->GetWorldPose(wheelWorldPosition, wheelWorldRotation);
  if (engine::Entity* model = wheelModel.get()) {
    model->transform().SetPositionAndRotation(wheelWorldPosition, wheelWorldRotation);
  }
  if (psS) {
    // At the lowest quality level, cars not driven by the player get an emission rate of zero.
    if (carController != nullptr && !carController->isPlayer && LowQuality()) psS->particlesPS = 0.0f;
    if (engine::Entity* spawn = psSpawn.get()) {
      psS->pos = spawn->transform().position();
      psS->vel = -spawn->transform().forward() * psS->startSpeed;
    }
  }
}

void Mox_WheelCollider::FixedUpdateWC() {
  engine::WheelCollider* wc = WC();
  if (wc == nullptr || !enabled()) return;
  // Starts from an empty hit so that no slip from an earlier contact enters the speed below when
  // the wheel is in the air.
  wheelHit = engine::WheelHit{};
  isGrounded = wc->GetGroundHit(wheelHit);
  steerAngle = wc->steerAngle;
  rpm = wc->rpm();
  // At 800 rpm and a radius of 0.35 the base value is 100; a forward slip of 1 lowers it to 75.
  wheelRPMToSpeed = (rpm * wc->radius / 2.8f) * core::Lerp(1.0f, 0.75f, wheelHit.forwardSlip);

  if (isGrounded) {
    const GroundType& ground = GroundFor(wheelHit.collider);
    gT = &ground;
    // Surfaces are compared by address. frictionGround_ survives a jump, so landing on the same
    // surface rewrites nothing.
    if (&ground != frictionGround_) {
      // A new surface: its grip and smoke. Staying on one surface never rewrites them.
      frictionGround_ = &ground;
      if (psS && ground.skidParticlesIndex != psS->psId) ParticleManager::ChangeTo(psS, ground.skidParticlesIndex);
      forwardFrictionCurve.stiffness = ground.forwardStiffness;
      // The traction help is multiplied in at this moment; a later change to it reaches the
      // collider through this branch on the next surface change.
      sidewaysFrictionCurve.stiffness = ground.sidewaysStiffness * tractionHelpedSidewaysStiffness;
      wc->forwardFriction = forwardFrictionCurve;
      wc->sidewaysFriction = sidewaysFrictionCurve;
      wc->wheelDampingRate = ground.damp;
    }
    wheelSlipAmountSideways = std::fabs(wheelHit.sidewaysSlip);
    wheelSlipAmountForward = std::fabs(wheelHit.forwardSlip);
  } else {
    wheelSlipAmountSideways = 0.0f;
    wheelSlipAmountForward = 0.0f;
  }
  // Forward slip counts for a fifth: 0.3 sideways and 0.5 forward make 0.4.
  totalSlip = wheelSlipAmountSideways + wheelSlipAmountForward / 5.0f;

  // Has to come after the surface and slips are updated, since it reads gT, isGrounded and both
  // slip values.
  SkidMarks();

  if (psS) {
    const bool mayEmit = (carController != nullptr && carController->isPlayer) || !LowQuality();
    psS->enabled = mayEmit && isGrounded && (wheelSlipAmountSideways > gT->slip || wheelSlipAmountForward > gT->slip);
  }
}

void Mox_WheelCollider::SkidMarks() {
  Mox_Skidmarks* marks = Mox_Skidmarks::I();
  if (marks == nullptr) return;
  // Forward slip needs twice the threshold, so with the default 0.25 marks begin above 0.25
  // sideways or 0.5 forward.
  if (isGrounded && (wheelSlipAmountSideways > startSlipValue || wheelSlipAmountForward > 2.0f * startSlipValue)) {
    const core::Vec3 velocity = rigid != nullptr ? rigid->velocity() : core::Vec3(0.0f);
    // The mark is put two steps of travel ahead of the contact: 0.8 m at 20 m/s with a 0.02 s
    // step.
    skidPoint = wheelHit.point + 2.0f * velocity * clock().deltaTime;
    if (glm::length(velocity) > 1.0f && gT->skidmarks && gT->uvCoordinates.size() >= 4) {
      // Passing the previous number joins this section to the strip. The branches that set -1
      // break it, so the next skid does not connect across the gap.
      lastSkidmark =
          marks->AddSkidMark(skidPoint, wheelHit.normal, 0.5f * wheelSlipAmountSideways + 0.5f * wheelSlipAmountForward,
                             lastSkidmark, gT->uvCoordinates.data(), static_cast<int>(gT->uvCoordinates.size()));
    } else {
      lastSkidmark = -1;
    }
  } else {
    lastSkidmark = -1;
  }
}

void Mox_WheelCollider::Destroy() {
  if (psS) {
    if (ParticleManager* pm = ParticleManager::Existing()) pm->RemoveCustomPS(psS);
    // Clearing psS keeps OnDestroy from returning the same emitter again.
    psS.reset();
  }
  scene().Destroy(entity());
}

void Mox_WheelCollider::OnDisable() {
  // The physics step returns early for a disabled wheel, so smoke that was on would otherwise keep
  // flowing.
  if (psS) psS->enabled = false;
}

void Mox_WheelCollider::OnDestroy() {
  if (psS) {
    if (ParticleManager* pm = ParticleManager::Existing()) pm->RemoveCustomPS(psS);
    psS.reset();
  }
}

VAROKETT_COMPONENT(Mox_WheelCollider);

}  // namespace game
