/*
 * Builds a drivable car from plain entities and supplies the shared objects that cars rely on.
 * BuildTestCar opens a construction batch, adds the body and the controller, then creates the
 * wheels, exhaust and damage parts and stores references to them in their owners before it closes
 * the batch. Sounds come from resource files, or from synthesized tones when a file does not load.
 * EnsureCarServices is a separate step, which the test drive runs before it builds a car.
 */
#include "vehicle/TestCar.h"

#include <cmath>
#include <vector>

#include "damage/CarCollision.h"
#include "damage/CarPart.h"
#include "damage/GameHealth.h"
#include "damage/ParticleManager.h"
#include "data/CarEffects.h"
#include "data/GameSettings.h"
#include "engine/audio/AudioClip.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "vehicle/Mox_Exhaust.h"
#include "vehicle/Mox_Skidmarks.h"
#include "vehicle/Mox_WheelCollider.h"

namespace game {
namespace {

using ClipRef = engine::AssetRef<engine::AudioClip>;

// A short buzzing loop, for when the generated sound set is not on disk.
std::shared_ptr<engine::AudioClip> Tone(const std::string& name, float hz, float seconds) {
  constexpr int kRate = 22050;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> samples(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    // A sawtooth: the elapsed fraction of the cycle is stretched to -1..1 and scaled to 0.3. At
    // 110 Hz and t = 0.005 s the phase is 0.55, so the sample is 0.3 * 0.1 = 0.03.
    const float phase = std::fmod(t * hz, 1.0f);
    samples[static_cast<size_t>(i)] = 0.3f * (2.0f * phase - 1.0f);
  }
  return engine::AudioClip::FromSamples(name, kRate, 1, samples);
}

// The file under Sounds/ is tried first; `hz` and `seconds` matter only when that load fails and a
// tone is made. The reason for the failure is not logged.
ClipRef Sound(const std::string& name, float hz, float seconds) {
  const std::string path = "Sounds/" + name;
  std::string whyNot;
  if (auto clip = engine::Resources::TryLoad<engine::AudioClip>(path, &whyNot)) return ClipRef(path, clip);
  return ClipRef("", Tone(name, hz, seconds));
}

// Created on the first call and shared by the boxes made here, which differ only in their entity's
// scale. A change to this mesh would show on all of them.
std::shared_ptr<engine::Mesh> SharedCube() {
  static std::shared_ptr<engine::Mesh> cube = engine::Mesh::CreateCube(1.0f);
  return cube;
}

std::shared_ptr<engine::Material> Paint(engine::Color c) {
  auto m = std::make_shared<engine::Material>("Standard");
  m->SetColor(c);
  return m;
}

engine::Entity& Box(engine::Scene& scene, const std::string& name, engine::Transform* parent, core::Vec3 at,
                    core::Vec3 size, const std::shared_ptr<engine::Material>& material) {
  engine::Entity& e = scene.CreateEntity(name, parent);
  e.transform().SetLocalPosition(at);
  // The size is the entity's own scale, so anything parented to a box has its position and size
  // measured in fractions of that box.
  e.transform().SetLocalScale(size);
  auto& r = e.AddComponent<engine::MeshRenderer>();
  r.SetMesh(SharedCube());
  r.SetMaterial(material);
  return e;
}

}  // namespace

// The settings, effects and skidmarks are created only where none exist yet, so the call can be
// repeated for further cars without stacking them up.
void EnsureCarServices(engine::Scene& scene) {
  if (GameSettings::I() == nullptr) GameSettings::InitializeFromDefault();
  if (CarEffects::I() == nullptr) {
    std::string whyNot;
    // The load is a probe: the default set is initialized only if the asset can be read. The null
    // check that follows covers both a missing asset and an initialization that left no instance.
    if (engine::Resources::TryLoad<CarEffects>("DataAssets/CarEffects", &whyNot)) CarEffects::InitializeFromDefault();
    if (CarEffects::I() == nullptr) {
      // No authored effects: the generated sound set (or plain tones) in their place.
      core::Log::Info("Car effects are built from the generated sounds");
      auto fx = std::make_shared<CarEffects>();
      fx->windClip = Sound("Wind", 60, 1.0f);
      fx->brakeClip = Sound("BrakeSqueal", 900, 0.5f);
      fx->NOSClip = Sound("Nitro", 300, 0.5f);
      fx->turboClip = Sound("TurboWhistle", 2000, 0.5f);
      fx->skidClip = Sound("Skid", 500, 0.5f);
      fx->reversingClip = Sound("Reversing", 700, 0.5f);
      for (int i = 1; i <= 3; ++i) fx->gearShiftingClips.push_back(Sound("GearShift" + std::to_string(i), 150, 0.2f));
      for (int i = 1; i <= 2; ++i) fx->blowoutClip.push_back(Sound("BlowOff" + std::to_string(i), 1500, 0.3f));
      for (int i = 1; i <= 3; ++i) fx->exhaustFlameClips.push_back(Sound("Backfire" + std::to_string(i), 80, 0.2f));
      CarEffects::SetInstance(fx);
    }
  }
  // ParticleManager::I() takes no scene argument, so the given scene is made current before the
  // call. The scene that was current before is put back at the end, if there was one.
  engine::Scene* previous = engine::Scene::Current();
  scene.MakeCurrent();
  ParticleManager::I();
  if (scene.FindFirstOfType<Mox_Skidmarks>(true) == nullptr) {
    engine::Entity& marks = scene.CreateEntity("Skidmarks");
    auto& renderer = marks.AddComponent<engine::MeshRenderer>();
    auto material = std::make_shared<engine::Material>("Transparent/Diffuse");
    material->SetColor(engine::Color{0.05f, 0.05f, 0.05f, 1.0f});
    renderer.SetMaterial(material);
    marks.AddComponent<Mox_Skidmarks>();
  }
  if (previous != nullptr) previous->MakeCurrent();
}

Mox_CarControllerV3& BuildTestCar(engine::Scene& scene, const TestCarOptions& o) {
  // These statics are made on the first call and reused for later cars. A sound file that is
  // missing at that moment therefore stays a tone for the rest of the run.
  static const auto body = Paint({0.8f, 0.1f, 0.1f, 1.0f});
  static const auto dark = Paint({0.1f, 0.1f, 0.1f, 1.0f});
  static const auto glass = Paint({0.3f, 0.4f, 0.5f, 1.0f});
  static const ClipRef engineOn = Sound("EngineOn_3500", 110, 0.5f);
  static const ClipRef engineOff = Sound("EngineOff_3500", 90, 0.5f);
  static const ClipRef engineIdle = Sound("EngineIdle", 45, 0.5f);
  static const ClipRef engineStart = Sound("EngineStart", 60, 1.0f);

  // EndConstruction at the bottom closes this batch, so an early return added in between would
  // leave it open.
  scene.BeginConstruction();
  engine::Entity& car = scene.CreateEntity(o.name);
  car.transform().SetPosition(o.position);
  car.transform().SetRotation(core::Euler({0.0f, o.yawDegrees, 0.0f}));
  auto& rb = car.AddComponent<engine::Rigidbody>();
  rb.mass = o.mass;
  // With a threshold of zero there is no energy level below which a resting car would be put to
  // sleep.
  rb.sleepThreshold = 0.0f;

  engine::Entity& colliderObj = scene.CreateEntity("Collider", &car.transform());
  auto& box = colliderObj.AddComponent<engine::BoxCollider>();
  // Centred at y = 0.55 and 0.7 high, the box spans 0.2 to 0.9 above the car's origin, which
  // leaves room for the wheels to carry the car.
  box.size = {1.8f, 0.7f, 4.2f};
  box.center = {0.0f, 0.55f, 0.0f};

  engine::Entity& com = scene.CreateEntity("COM", &car.transform());
  // This sits 0.3 m below the middle of the collider, and a low centre of mass makes a car harder
  // to tip over.
  com.transform().SetLocalPosition({0.0f, 0.25f, 0.05f});

  auto& cc = car.AddComponent<Mox_CarControllerV3>();
  cc.maxspeed = o.maxspeed;
  cc.engineTorque = o.engineTorque;
  cc.driveType = o.driveType;
  cc.canControl = o.canControl;
  cc.runEngineAtAwake = o.runEngineAtAwake;
  cc.useNOS = o.useNOS;
  cc.COM = &com;
  cc.engineClipOn = engineOn;
  cc.engineClipOff = engineOff;
  cc.engineClipIdle = engineIdle;
  cc.engineStartClip = engineStart;

  // A row holds pointers to the two controller fields that its wheel fills, so one loop can wire
  // four sets of differently named fields.
  struct WheelSpec {
    const char* name;
    core::Vec3 at;
    engine::Ref<Mox_WheelCollider> Mox_CarControllerV3::*collider;
    engine::Ref<engine::Entity> Mox_CarControllerV3::*model;
  };
  // Negative x is left and positive z is the front. The axles lie at 1.35 and -1.3, a wheelbase of
  // 2.65 m.
  const WheelSpec wheels[] = {
      {"FL",
       {-0.8f, 0.35f, 1.35f},
       &Mox_CarControllerV3::FrontLeftWheelCollider,
       &Mox_CarControllerV3::FrontLeftWheelTransform},
      {"FR",
       {0.8f, 0.35f, 1.35f},
       &Mox_CarControllerV3::FrontRightWheelCollider,
       &Mox_CarControllerV3::FrontRightWheelTransform},
      {"RL",
       {-0.8f, 0.35f, -1.3f},
       &Mox_CarControllerV3::RearLeftWheelCollider,
       &Mox_CarControllerV3::RearLeftWheelTransform},
      {"RR",
       {0.8f, 0.35f, -1.3f},
       &Mox_CarControllerV3::RearRightWheelCollider,
       &Mox_CarControllerV3::RearRightWheelTransform},
  };
  for (const WheelSpec& w : wheels) {
    engine::Entity& wheelObj = scene.CreateEntity(std::string("WheelCollider_") + w.name, &car.transform());
    wheelObj.transform().SetLocalPosition(w.at);
    auto& wc = wheelObj.AddComponent<engine::WheelCollider>();
    wc.radius = 0.34f;
    wc.suspensionDistance = 0.2f;
    wc.suspensionSpring = {45000.0f, 4500.0f, 0.5f};
    wc.forceAppPointDistance = 0.1f;
    auto& mwc = wheelObj.AddComponent<Mox_WheelCollider>();
    // The member access `w.collider` binds tighter than `.*`, so this reads as cc.*(w.collider)
    // and needs no brackets.
    cc.*w.collider = &mwc;
    // Without visuals a bare entity still fills the model field, so the controller gets a
    // reference either way. The drawn box is 0.68 high, twice the collider's radius of 0.34.
    engine::Entity& model =
        o.withVisuals ? Box(scene, std::string("Wheel_") + w.name, &car.transform(), w.at, {0.25f, 0.68f, 0.68f}, dark)
                      : scene.CreateEntity(std::string("Wheel_") + w.name, &car.transform());
    cc.*w.model = &model;
  }

  if (o.withVisuals) {
    engine::Entity& bodyObj = Box(scene, "Body", &car.transform(), {0.0f, 0.55f, 0.0f}, {1.8f, 0.6f, 4.2f}, body);
    // The cabin is a child of the scaled body, so its numbers are fractions: the height is 0.8 *
    // 0.6 = 0.48 m, the length 0.5 * 4.2 = 2.1 m, and it sits 0.9 * 0.6 = 0.54 m above the body's
    // centre.
    Box(scene, "Cabin", &bodyObj.transform(), {0.0f, 0.9f, -0.1f}, {0.85f, 0.8f, 0.5f}, glass);
    cc.body = &bodyObj;
  }

  engine::Entity& exhaustObj = scene.CreateEntity("Exhaust", &car.transform());
  exhaustObj.transform().SetLocalPosition({0.5f, 0.3f, -2.15f});
  auto& exhaust = exhaustObj.AddComponent<Mox_Exhaust>();
  engine::Entity& pipe = scene.CreateEntity("ExhaustPoint", &exhaustObj.transform());
  // Half a turn makes the pipe's forward axis point backwards. Its parent sits at z = -2.15, just
  // behind the collider's rear face at -2.1.
  pipe.transform().SetLocalRotation(core::Euler({0.0f, 180.0f, 0.0f}));
  exhaust.exhaustParticleSpawns.push_back(&pipe);

  engine::Entity& smoke = scene.CreateEntity("SmokeSpawn", &car.transform());
  smoke.transform().SetLocalPosition({0.0f, 0.9f, 1.6f});
  engine::Entity& fire = scene.CreateEntity("FireSpawn", &car.transform());
  fire.transform().SetLocalPosition({0.0f, 0.8f, 1.7f});
  cc.smokeParticleSpawn = &smoke;
  cc.fireParticleSpawn = &fire;

  car.AddComponent<GameHealth>();
  auto& collision = car.AddComponent<CarCollision>();
  if (o.withParts) {
    struct PartSpec {
      const char* name;
      CarPart::Part part;
      core::Vec3 at, size;
    };
    // The engine box lies wholly inside the body box: along z it covers 1.0 to 2.0, within the
    // body's -2.1 to 2.1. A point in the engine box is therefore in both.
    const PartSpec parts[] = {{"Part_Body", CarPart::Part::Body, {0.0f, 0.55f, 0.0f}, {1.8f, 0.7f, 4.2f}},
                              {"Part_Engine", CarPart::Part::Engine, {0.0f, 0.55f, 1.5f}, {1.4f, 0.6f, 1.0f}}};
    for (const PartSpec& p : parts) {
      engine::Entity& e = scene.CreateEntity(p.name, &car.transform());
      e.transform().SetLocalPosition(p.at);
      auto& partBox = e.AddComponent<engine::BoxCollider>();
      partBox.size = p.size;
      partBox.isTrigger = true;  // marks the box only; it never touches anything
      collision.carParts.emplace_back(e.AddComponent<CarPart>());
      // back() is the part added on the line above, so this must stay directly after the
      // emplace_back.
      collision.carParts.back()->part = p.part;
    }
  }
  // The batch closes only after the wheels, spawn points and parts are assigned; a field set below
  // this line would miss the construction step.
  scene.EndConstruction();
  return cc;
}

}  // namespace game
