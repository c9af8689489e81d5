/*
 * Stores one pose per physics step while recording, and while playing writes one stored pose per
 * step back to its own entity. vehiclePosition and wheelRotations run in parallel, with progress
 * indexing both. OnBegin finds the wheels and chassis that both directions rely on, and the cache
 * methods copy whole recordings to and from a second pair of lists.
 */
#include "race/GhostVehicle.h"

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "race/Spawnpoints.h"

namespace game {

VAROKETT_COMPONENT(GhostVehicle);

namespace {
// Samples kept without reallocating: five minutes of 50 Hz steps.
constexpr size_t kReservedSamples = 15000;
}  // namespace

void GhostVehicle::OnBegin() {
  std::vector<engine::Transform*> all = DescendantsInOrder(transform());
  all.insert(all.begin(), &transform());
  for (engine::Transform* t : all) {
    engine::Entity& e = t->entity();
    if (e.CompareTag("Wheel")) {
      bool known = false;
      // Visit carries vehicleWheels, so the list may already be filled here. Adding a wheel twice
      // would shift the slots, and only the first four are recorded.
      for (const auto& w : vehicleWheels) known = known || w.get() == &e;
      if (!known) vehicleWheels.emplace_back(e);
    }
    if (e.name() == "Chassis") motorbikeChassis = engine::Ref<engine::Entity>(e);
  }
  if (vehicleWheels.empty()) {
    core::Log::Warning(
        "No wheels found! Please tag your wheel transforms 'Wheel' or reconfigure your vehicle for the ghost to work "
        "properly");
  }
  if (play) StripPhysics();
  if (record) {
    vehiclePosition.reserve(kReservedSamples);
    if (!vehicleWheels.empty()) wheelRotations.reserve(kReservedSamples);
  }
}

void GhostVehicle::OnPhysicsStep() {
  if (record) Record();
  if (play) Play();
}

void GhostVehicle::Record() {
  VehiclePositions sample;
  sample.pos = transform().position();
  sample.rot = transform().rotation();
  if (motorbikeChassis) sample.chassisRot = motorbikeChassis->transform().localEulerAngles();
  vehiclePosition.push_back(sample);
  if (vehicleWheels.empty()) return;
  // A slot without a live wheel gets the identity rotation, so a two-wheeler stores real values in
  // slots 0 and 1 and identity in 2 and 3.
  auto wheel = [&](size_t i) {
    engine::Entity* w = i < vehicleWheels.size() ? vehicleWheels[i].get() : nullptr;
    return w != nullptr ? w->transform().localRotation() : core::IdentityQuat();
  };
  wheelRotations.push_back({wheel(0), wheel(1), wheel(2), wheel(3)});
}

void GhostVehicle::StripPhysics() {
  std::vector<engine::Transform*> all = DescendantsInOrder(transform());
  all.insert(all.begin(), &transform());
  std::vector<engine::Collider*> colliders;
  for (engine::Transform* t : all) t->entity().GetComponents<engine::Collider>(colliders);
  // Switched off at once: a copy made inside a physics step may see more steps this frame
  // before its colliders are destroyed, and a ghost must never touch anything.
  for (engine::Collider* c : colliders) c->SetEnabled(false);
  if (auto* body = GetComponent<engine::Rigidbody>()) {
    // A kinematic body ignores forces and gravity, so the simulation can't pull the ghost off its
    // recorded path.
    body->SetUseGravity(false);
    body->SetKinematic(true);
  }
}

void GhostVehicle::Play() {
  // Covers a ghost whose play flag was set after OnBegin had run.
  if (progress == 0) StripPhysics();
  // Ends the ghost once the samples run out: with 3 samples, steps 0 to 2 are shown and the fourth
  // destroys the entity. An empty recording ends on the first step.
  if (progress >= static_cast<int>(vehiclePosition.size())) {
    scene().Destroy(entity());
    play = false;
    return;
  }
  const VehiclePositions& sample = vehiclePosition[static_cast<size_t>(progress)];
  if (auto* body = GetComponent<engine::Rigidbody>()) {
    body->MovePosition(sample.pos);
    body->MoveRotation(sample.rot);
  } else {
    transform().SetPositionAndRotation(sample.pos, sample.rot);
  }
  // Checked separately because a car without wheels records positions but no wheel rotations.
  if (static_cast<size_t>(progress) < wheelRotations.size()) {
    const WheelRotations& r = wheelRotations[static_cast<size_t>(progress)];
    const core::Quat rots[4] = {r.rot1, r.rot2, r.rot3, r.rot4};
    for (size_t i = 0; i < 4 && i < vehicleWheels.size(); ++i) {
      if (engine::Entity* w = vehicleWheels[i].get()) w->transform().SetLocalRotation(rots[i]);
    }
  }
  if (motorbikeChassis) motorbikeChassis->transform().SetLocalEulerAngles(sample.chassisRot);
  ++progress;
}

// Overwrites the previous cache with full copies, so the live lists can then be cleared or
// refilled without touching it.
void GhostVehicle::CacheValues() {
  vehiclePositionCache = vehiclePosition;
  wheelRotationCache = wheelRotations;
}

void GhostVehicle::UseCachedValues() {
  vehiclePosition = vehiclePositionCache;
  wheelRotations = wheelRotationCache;
}

// Leaves the caches and progress alone, so UseCachedValues can still bring a cached lap back.
void GhostVehicle::ClearValues() {
  // clear() keeps the capacity, so the next lap records without reallocating.
  vehiclePosition.clear();
  wheelRotations.clear();
}

}  // namespace game
