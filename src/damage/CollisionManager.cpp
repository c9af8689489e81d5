/*
 * Turns the contacts cars report during one physics step into damage, crash words, sounds and
 * particles at the start of the next. AddCollision pairs reports by root ids, and OnPhysicsStep
 * hands each entry to Process, which picks the car pair or scenery path and then tries the crash
 * effects. Damage reads each car's lastVelocity, so the queue must be worked through before the
 * cars overwrite it. Entry slots are reused from step to step, and used_ marks where the live ones
 * end.
 */
#include "damage/CollisionManager.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/RunReport.h"
#include "damage/CarCollision.h"
#include "damage/CarDamageLinks.h"
#include "damage/GameHealth.h"
#include "data/CarEffects.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "platform/AudioManager.h"
#include "platform/Mox_CreateAudioSource.h"

namespace game {

namespace {
constexpr float kCrashSoundMinDistance = 3.0f;   // (m)
constexpr float kCrashSoundMaxDistance = 15.0f;  // (m)
constexpr float kCrashParticleSeconds = 5.0f;    // a burst is removed this long after it spawns

int RootId(engine::Entity& e) { return e.transform().root().entity().id(); }

float SpeedSq(core::Vec3 v) { return glm::dot(v, v); }

// A blow dealt to a car, for the run report.
void ReportHit(const CarCollision& car, const std::string& other, float damage) {
  // Written as a negation so that NaN is skipped along with zero and negative damage.
  if (!(damage > 0.0f)) return;
  const GameHealth* h = car.health.get();
  core::Report("hit", {{"racer", car.entity().name()},
                       {"other", other},
                       {"damage", damage},
                       {"health", h != nullptr ? nlohmann::json(h->curHealth) : nlohmann::json(nullptr)}});
}
// What a car hit as scenery: a loose body that is no car (a traffic car, a prop) by its own
// name, anything else by its layer.
std::string SceneryName(engine::Entity* hit, const std::string& layerName) {
  // Another car's root also yields the layer name, as does a hit entity that is gone by now.
  if (hit == nullptr || hit->transform().root().entity().GetComponent<CarCollision>() != nullptr) return layerName;
  const auto* body = hit->GetComponentInParent<engine::Rigidbody>();
  return body != nullptr ? body->entity().name() : layerName;
}
}  // namespace

// Sorting makes the key independent of who reports: (7, 3) and (3, 7) both become t1 = 3, t2 = 7.
// Equal ids are only logged, and the key is still built.
CustomCollisionID::CustomCollisionID(int i, int j) : t1(std::min(i, j)), t2(std::max(i, j)) {
  if (i == j) core::Log::Error("wat");
}

// The car with the smaller weighted damage counts as the striker. Above 120 degrees the weights
// are equal, so speed alone decides: cc1 at 20 m/s against cc2 at 10 m/s gives d1 = 2 and d2 = 8,
// weighted 1.5 and 6, and cc1 dealt the blow.
BlowWeights WeighBlow(float a, core::Vec3 p21, core::Vec3 p12) {
  if (a > 120.0f) return {0.75f, 0.75f};
  if (a > 60.0f) {
    // cc1 strikes the side of a car ahead of it when it is level with that car's middle.
    if (p21.z > 0.0f && std::abs(p12.z) < 1.0f) return {0.1f, 1.5f};
    // Otherwise cc2 is favoured as the striker by 15 to 1. Damage grows with speed squared, so cc1
    // must be about 3.9 times as fast to overturn that.
    return {1.5f, 0.1f};
  }
  // cc1 runs into the back of a car in line ahead of it.
  if (p21.z > 0.0f && p12.z < 0.0f && std::abs(p21.x) < 1.0f && std::abs(p12.x) < 1.0f) return {0.33f, 1.2f};
  return {1.2f, 0.33f};
}

// Local z points forward, so o.z > 0 means the other car is ahead of the player and p.z < 0 means
// the player is behind it. Angles between the bands, such as 45 degrees, fall through to "Crash".
const char* CrashKind(core::Vec3 o, core::Vec3 p, float f) {
  const bool inLine = std::abs(o.x) < 1.0f && std::abs(p.x) < 1.0f;
  if (p.z > 0.0f && o.z > 0.0f && inLine && f > 160.0f) return "Headon";
  if (o.z > 0.0f && std::abs(p.z) < 1.0f && f > 70.0f && f < 110.0f) return "Side";
  if (o.z > 0.0f && p.z < 0.0f && inLine && f < 20.0f) return "Rear";
  return "Crash";
}

void CollisionManager::OnFrame() {
  const float dt = clock().deltaTime;
  crashSoundCooldown -= dt;
  crashParticleCooldown -= dt;
}

float CollisionManager::GetMultiplier(int layer) {
  // The table is built on the first call only, so later edits to damageMultipliers have no effect,
  // while defaultMultiplier is read afresh each time.
  if (!multipliersBuilt_) {
    // The first entry of a layer stands; each layer is meant to occur once.
    for (const DamageMultiplier& m : damageMultipliers) dmgMultipliers.emplace(m.layer, m.multiplier);
    multipliersBuilt_ = true;
  }
  const auto it = dmgMultipliers.find(layer);
  return it != dmgMultipliers.end() ? it->second : defaultMultiplier;
}

void CollisionManager::AddCollision(const engine::Contact& c, CarCollision& cc) {
  if (c.entity == nullptr) return;
  const CustomCollisionID key(RootId(*c.entity), RootId(cc.entity()));
  // The search stops at used_ because the keys beyond it are left over from earlier steps.
  const auto found = std::find(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(used_), key);
  if (found == keys_.begin() + static_cast<std::ptrdiff_t>(used_)) {
    // Both vectors grow together, so one index always names a key and its entry.
    if (used_ == entries_.size()) {
      entries_.emplace_back();
      keys_.push_back(key);
    }
    keys_[used_] = key;
    // A reused slot still holds old data, so each field is set again. assign keeps the vectors'
    // storage.
    CustomCollision& e = entries_[used_++];
    e.cc1 = cc;
    e.cc2.reset();
    e.g1 = c.entity;
    e.g1Layer = c.entity->layer();
    e.contacts.assign(c.points.begin(), c.points.end());
    e.contacts2.clear();
    e.c = false;
    return;
  }
  CustomCollision& e = entries_[static_cast<size_t>(found - keys_.begin())];
  if (e.cc1.get() == &cc) return;  // the same car again within the step: its first report stands
  // The second car's report turns the entry into a pair. A repeat from that car only replaces
  // contacts2.
  e.cc2 = cc;
  e.g1.reset();
  e.contacts2.assign(c.points.begin(), c.points.end());
  e.c = true;
}

void CollisionManager::OnPhysicsStep() {
  // Entries are taken by index: a blow can wreck a car, and nothing it sets off queues here.
  for (size_t i = 0; i < used_; ++i) Process(entries_[i]);
  // References are dropped only after the whole queue is processed; the contact vectors keep their
  // storage for the next step.
  for (size_t i = 0; i < used_; ++i) {
    entries_[i].cc1.reset();
    entries_[i].cc2.reset();
    entries_[i].g1.reset();
  }
  used_ = 0;
}

void CollisionManager::Process(const CustomCollision& entry) {
  CarCollision* cc1 = entry.cc1.get();
  // Without its first reporter the entry is dropped whole, so a surviving second car takes no
  // damage from it either.
  if (cc1 == nullptr) return;
  CarCollision* cc2 = entry.cc2.get();
  if (cc1 == cc2) core::Log::Info("wasd");
  const float impact = glm::length(cc1->lastCollision.relativeVelocity);
  if (impact > kMinImpactSpeed) {
    if (entry.c) {
      if (cc2 != nullptr) DamageCarPair(entry, *cc1, *cc2);
    } else {
      DamageScenery(entry, *cc1);
    }
  }
  // Runs even for impacts too slow to damage, since the effects have their own thresholds.
  CrashEffects(*cc1);
}

// With cc1 at 20 m/s ramming a standing cc2, d1 is 0 and d2 is 0.02 x 400 = 8; the zero blow is
// left out of the report.
void CollisionManager::DamageCarPair(const CustomCollision& entry, CarCollision& cc1, CarCollision& cc2) {
  // Each car is hurt by the other's speed: a standing car rammed at v takes 0.02 v^2.
  const float d1 = SpeedSq(cc2.lastVelocity) * kCarPairFactor;
  cc1.Damage(entry.contacts, d1);
  ReportHit(cc1, cc2.entity().name(), d1);
  const float d2 = SpeedSq(cc1.lastVelocity) * kCarPairFactor;
  cc2.Damage(entry.contacts, d2);
  ReportHit(cc2, cc1.entity().name(), d2);
  Popup(cc1, cc2, d1, d2);
}

void CollisionManager::DamageScenery(const CustomCollision& entry, CarCollision& cc1) {
  engine::Entity* hit = entry.g1.get();
  const int layer = hit != nullptr ? hit->layer() : entry.g1Layer;
  // At 20 m/s on a layer without an entry: 400 x 0.01 x 0.2 = 0.8 points.
  const float d = SpeedSq(cc1.lastVelocity) * kSceneryFactor * GetMultiplier(layer);
  cc1.Damage(entry.contacts, d);
  ReportHit(cc1, SceneryName(hit, scene().layers().LayerToName(layer)), d);
}

void CollisionManager::Popup(CarCollision& cc1, CarCollision& cc2, float d1, float d2) {
  const float a = core::Angle(cc1.lastVelocity, cc2.lastVelocity);
  const engine::Transform& t1 = cc1.transform();
  const engine::Transform& t2 = cc2.transform();
  const BlowWeights w = WeighBlow(a, t1.InverseTransformPoint(t2.position()), t2.InverseTransformPoint(t1.position()));
  // The player's car dealt the blow when it took the smaller weighted share.
  CarCollision* player = nullptr;
  CarCollision* other = nullptr;
  // The comparisons are strict, so a tie shows no word, nor does a blow dealt by a car that is not
  // the player's.
  if (cc1.isPlayer && d2 * w.w2 > d1 * w.w1) {
    player = &cc1;
    other = &cc2;
  } else if (cc2.isPlayer && d1 * w.w1 > d2 * w.w2) {
    player = &cc2;
    other = &cc1;
  }
  if (player == nullptr) return;
  const engine::Transform& pt = player->transform();
  const engine::Transform& ot = other->transform();
  // Seen from the player's car whichever reported first, and judged by where the cars face, not by
  // how they move.
  const char* kind = CrashKind(pt.InverseTransformPoint(ot.position()), ot.InverseTransformPoint(pt.position()),
                               core::Angle(pt.forward(), ot.forward()));
  if (auto* feedback = player->entity().GetComponent<PlayerCarFeedback>()) feedback->CrashWord(kind);
}

void CollisionManager::CrashEffects(const CarCollision& cc1) {
  const float speed = glm::length(cc1.lastCollision.relativeVelocity);
  const core::Vec3 point = cc1.lastCollision.firstPoint;
  // Both timers are shared by all cars, so a second crash in the same step stays silent while the
  // cooldown is positive. The timer restarts even if no clip is available to play.
  if (crashSoundCooldown <= 0.0f && speed > minForceCrashSound) {
    crashSoundCooldown = cooldownCrashSound;
    PlayCrashSound(point);
  }
  if (crashParticleCooldown <= 0.0f && speed > minForceCrashParticles) {
    crashParticleCooldown = cooldownCrashParticles;
    CollisionParticles(point);
  }
}

void CollisionManager::PlayCrashSound(core::Vec3 point) {
  const CarEffects* fx = CarEffects::I();
  if (fx == nullptr || fx->crashAudio.empty()) return;
  const float volume = rng_.Range(fx->crashVolume.x, fx->crashVolume.y) * AudioManager::SoundsFactor();
  const auto& clip = fx->crashAudio[static_cast<size_t>(rng_.Range(0, static_cast<int>(fx->crashAudio.size())))];
  Mox_CreateAudioSource::NewAudioSource(point, "Crash Sound AudioSource", kCrashSoundMinDistance,
                                        kCrashSoundMaxDistance, volume, clip.shared(), false, true, true);
}

// Checks no cooldown itself; that is left to the caller.
void CollisionManager::CollisionParticles(core::Vec3 point) {
  const CarEffects* fx = CarEffects::I();
  if (fx == nullptr || fx->crashParticles.empty()) return;
  const auto& pick =
      fx->crashParticles[static_cast<size_t>(rng_.Range(0, static_cast<int>(fx->crashParticles.size())))];
  // A list slot may be empty, in which case this crash spawns no burst.
  if (!pick) return;
  if (engine::Entity* burst = engine::Clone(*pick, point, core::IdentityQuat())) {
    scene().Destroy(*burst, kCrashParticleSeconds);
  }
}

VAROKETT_COMPONENT(CollisionManager);

}  // namespace game
