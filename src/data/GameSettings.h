#pragma once
// Game-wide tuning no single scene owns: difficulty levels, lap limits, the layers and
// material of wrecked cars, the opponents' obstacle layers and rubber band, and the
// ground surfaces that set each wheel's grip, sounds and particles. One data asset,
// "DataAssets/GameSettings", loaded by the application shell at start.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Curve.h"
#include "core/Math.h"
#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/CollisionMatrix.h"

namespace game {

struct DifficultySetting {
  int opponents = 3;         // computer racers at this level; the race adds the player (count), typical 3-7
  core::Vec3 rewards{0.0f};  // coins for 1st (x), 2nd (y) and 3rd (z) place, typical 500 / 300 / 150

  template <class V>
  void Visit(V& v) {
    v("opponents", opponents);
    v("rewards", rewards);
  }
};

// What the difficulty pickers show of a level: "参赛人数: 5" and
// "奖励:\n第一名 - 500\n第二名 - 300\n第三名 - 150.5", each reward in its shortest form.
std::string OpponentsText(int opponents);
std::string RewardsText(core::Vec3 rewards);

struct GroundType {
  engine::AssetRef<engine::PhysicMaterial> physicsMaterial;  // surface material; its name is the lookup key
  float forwardStiffness = 1.0f;   // multiplier of the tyre's forward grip (ratio), 1 on asphalt
  float sidewaysStiffness = 1.0f;  // multiplier of the tyre's sideways grip (ratio), 1 on asphalt
  float slip = 0.25f;              // slip above which the wheel skids on this ground (slip ratio), typical 0.25
  float damp = 0.0f;               // extra rolling drag on this ground (ratio of wheel damping), 0 on asphalt
  int skidParticlesIndex = 0;      // which pooled skid particle effect the wheel emits (index), -1 for none
  engine::AssetRef<engine::AudioClip> wheelSound;            // rolling sound on this ground (WAV clip)
  engine::AssetRef<engine::AudioClip> skidSound;             // skid sound on this ground (WAV clip)
  engine::AssetRef<engine::EntityTemplate> collisionPrefab;  // effect spawned at contacts on this ground
  bool skidmarks = true;                                     // whether sliding wheels leave skidmarks here
  std::vector<core::Vec2> uvCoordinates;                     // skidmark texture cells for this ground (uv, 0..1)

  template <class V>
  void Visit(V& v) {
    v("physicsMaterial", physicsMaterial);
    v("forwardStiffness", forwardStiffness);
    v("sidewaysStiffness", sidewaysStiffness);
    v("slip", slip);
    v("damp", damp);
    v("skidParticlesIndex", skidParticlesIndex);
    v("wheelSound", wheelSound);
    v("skidSound", skidSound);
    v("collisionPrefab", collisionPrefab);
    v("skidmarks", skidmarks);
    v("uvCoordinates", uvCoordinates);
  }
};

class GameSettings {
 public:
  static constexpr float DEFORMATIONSTRENGTH = 0.00001f;  // dent depth per unit of impact (m per N·s)
  static constexpr float DEFORMATIONMAX = 0.025f;         // deepest dent one contact makes (m)
  static constexpr const char* kResourcePath = "DataAssets/GameSettings";

  engine::LayerMask avoidanceLayers = 0;        // layers the opponents' obstacle rays see (bit mask)
  core::Curve rbCurve;                          // opponent rubber band: speed factor by distance to the player
  std::vector<DifficultySetting> difficulties;  // indexed by UtilityData::difficulty
  int lapsMin = 1;                              // fewest laps the race settings offer (laps)
  int lapsMax = 10;                             // most laps the race settings offer (laps)
  int layerDestroyed = 17;                      // layer of a wrecked car (0..31)
  int layerNoDamage = 18;                       // layer of parts torn off a wrecked car (0..31)
  engine::AssetRef<engine::PhysicMaterial> materialDestroyed;  // collider material of a wrecked car
  std::vector<GroundType> groundTypes;                         // surfaces by material; each material once
  GroundType defaultType;                                      // surface used when the lookup fails

  template <class V>
  void Visit(V& v) {
    v("avoidanceLayers", avoidanceLayers);
    v("rbCurve", rbCurve);
    v("difficulties", difficulties);
    v("lapsMin", lapsMin);
    v("lapsMax", lapsMax);
    v("layerDestroyed", layerDestroyed);
    v("layerNoDamage", layerNoDamage);
    v("materialDestroyed", materialDestroyed);
    v("groundTypes", groundTypes);
    v("defaultType", defaultType);
  }

  // The loaded asset, or null.
  static GameSettings* I();
  // Loads the asset (unloading a previous copy) and unloads it again when the shell quits.
  static void InitializeFromDefault();
  static void OnQuit();

  // The surface under a wheel: the entry for that material, else defaultType.
  const GroundType& GetGroundType(const engine::PhysicMaterial* material);
  const GroundType& GetGroundType(std::string_view materialName);

  // The level UtilityData::difficulty chooses, clamped into `difficulties` (the defaults
  // when the asset is not loaded or has none).
  static DifficultySetting ChosenDifficulty();

  // The saved rank with progress in the fraction (nothing writes it yet, so 0).
  static float GetPlayerRank();

 private:
  void BuildGroundProperties();

  // Material name -> index into groundTypes, built on first lookup. A handful of
  // surfaces: a flat list scans faster than hashing and never allocates per lookup.
  std::vector<std::pair<std::string, size_t>> groundProperties;
  static inline engine::LoadedAsset<GameSettings> instance_;
};

}  // namespace game
