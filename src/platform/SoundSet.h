#pragma once
// The game's sound set, synthesised: engine loops at several rpm bands, tyre, wind, brake,
// nitro and turbo sounds, backfires, crashes, glass, interface sounds and three music loops.
// Deterministic (own generator, fixed seeds): the same bytes on every run and machine.
// tools/soundgen writes them as WAV files under Sounds/ for the resources folder.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace game {

struct GeneratedSound {
  std::string name;  // resource name under Sounds/, e.g. "EngineOn_3500"
  std::shared_ptr<engine::AudioClip> clip;
  bool loops = false;  // made to loop seamlessly
};

namespace soundset {
inline constexpr int kSampleRate = 44100;
// The rpm of each engine loop band; a car's sound picks the band by name.
inline constexpr int kEngineBands[] = {900, 2000, 3500, 5000, 6500};
}  // namespace soundset

// Every sound of the set, in a fixed order.
std::vector<GeneratedSound> GenerateSoundSet();

// Single sounds, for tools and tests. `underLoad`: throttle open (else coasting).
std::shared_ptr<engine::AudioClip> GenerateEngineLoop(int rpm, bool underLoad);
// strength 0 = light, 1 = medium, 2 = heavy.
std::shared_ptr<engine::AudioClip> GenerateCrash(int strength);

}  // namespace game
