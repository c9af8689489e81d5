/*
 * Keeps one shared car effects asset, loaded from its path or set directly by code, and picks
 * random clips from its lists. The held pointer is the state behind the static methods, and OnQuit
 * unloads the asset and clears it.
 */
#include "data/CarEffects.h"

#include "core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"

namespace game {
namespace {
constexpr const char* kPath = "DataAssets/CarEffects";
std::shared_ptr<CarEffects>& Held() {
  static std::shared_ptr<CarEffects> held;
  return held;
}
}  // namespace

CarEffects* CarEffects::I() {
  // An asset found this way is returned without being held, so OnQuit will not unload it.
  if (!Held()) {
    if (CarEffects* loaded = engine::Resources::FindFirstLoaded<CarEffects>()) return loaded;
  }
  return Held().get();
}

void CarEffects::SetInstance(std::shared_ptr<CarEffects> effects) { Held() = std::move(effects); }

void CarEffects::InitializeFromDefault(core::Event* onQuit) {
  if (Held()) OnQuit();
  Held() = engine::Resources::Load<CarEffects>(kPath);
  if (onQuit != nullptr) onQuit->Add([] { CarEffects::OnQuit(); });
}

void CarEffects::OnQuit() {
  if (!Held()) return;
  // Unload needs the pointer, so the reference is dropped only afterwards.
  engine::Resources::Unload(Held().get());
  Held().reset();
}

std::shared_ptr<engine::AudioClip> CarEffects::Pick(const std::vector<Clip>& clips) {
  if (clips.empty()) return nullptr;
  // Sound variety draws from its own generator so it never shifts the game's shared sequence.
  static core::Rng rng(0xC11F);
  const int i = rng.Range(0, static_cast<int>(clips.size()));
  return clips[static_cast<size_t>(i)].shared();
}

}  // namespace game
