/*
 * Answers queries on the loaded settings asset: the chosen difficulty, the surface under a wheel
 * and the saved rank. Surface lookups by material become lookups by name, which scan a
 * name-to-index list built from groundTypes on demand. The list stores positions, so groundTypes
 * must keep its order once a lookup has built it.
 */
#include "data/GameSettings.h"

#include <algorithm>

#include "core/Log.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/data/Reflection.h"

namespace game {

std::string OpponentsText(int opponents) { return "参赛人数: " + std::to_string(opponents); }

std::string RewardsText(core::Vec3 rewards) {
  return "奖励:\n第一名 - " + core::ShortestText(rewards.x) + "\n第二名 - " + core::ShortestText(rewards.y) +
         "\n第三名 - " + core::ShortestText(rewards.z);
}

GameSettings* GameSettings::I() { return instance_.Get(); }

DifficultySetting GameSettings::ChosenDifficulty() {
  const GameSettings* settings = I();
  if (settings == nullptr || settings->difficulties.empty()) return {};
  const int last = static_cast<int>(settings->difficulties.size()) - 1;
  // With three levels last is 2, so difficulty 5 gives level 2 and -1 gives level 0. The empty
  // check above keeps last from being -1, an invalid upper bound for clamp.
  return settings->difficulties[static_cast<size_t>(std::clamp(UtilityData::difficulty, 0, last))];
}

void GameSettings::InitializeFromDefault() {
  instance_.Reload(kResourcePath);
  // Without a shell the asset still loads, but no unload is registered here.
  if (Utility* shell = Utility::Existing()) shell->onQuit.Add(&GameSettings::OnQuit);
}

void GameSettings::OnQuit() { instance_.Unload(); }

void GameSettings::BuildGroundProperties() {
  groundProperties.clear();
  for (size_t i = 0; i < groundTypes.size(); ++i) {
    const engine::PhysicMaterial* m = groundTypes[i].physicsMaterial.get();
    // Skipped entries leave gaps: if only entry 1 of three has no material, the list holds indices
    // 0 and 2.
    if (m == nullptr) continue;
    // One entry per material: a second would be ambiguous, so the first wins.
    const bool taken = std::any_of(groundProperties.begin(), groundProperties.end(),
                                   [&](const auto& entry) { return entry.first == m->name; });
    if (!taken) {
      groundProperties.emplace_back(m->name, i);
    } else {
      core::Log::Error("Ground type " + std::to_string(i) + " repeats the physics material '" + m->name +
                       "'; the first entry is used");
    }
  }
}

const GroundType& GameSettings::GetGroundType(std::string_view materialName) {
  if (groundProperties.empty()) BuildGroundProperties();
  for (const auto& [name, index] : groundProperties) {
    // The returned reference points into groundTypes, so it must not outlive a change to that
    // vector.
    if (name == materialName) return groundTypes[index];
  }
  return defaultType;
}

const GroundType& GameSettings::GetGroundType(const engine::PhysicMaterial* material) {
  if (material == nullptr) return defaultType;
  return GetGroundType(material->name);
}

float GameSettings::GetPlayerRank() {
  return Serialization::GetFloat(SaveKeys::kPlayerRank, SaveKeys::kDefaultPlayerRank);
}

}  // namespace game
