#include "race/TrackLoader.h"

#include <algorithm>
#include <string>

#include "core/Log.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(TrackLoader);

Track TrackLoader::LoadTrack(int t) {
  if (tracks.empty()) return {};
  const int last = static_cast<int>(tracks.size()) - 1;
  const int c = std::clamp(t, 0, last);
  if (c != t) {
    core::Log::Error("Couldn't load Track " + std::to_string(t) + ", loading Track " + std::to_string(c) + " instead");
  }
  Track& chosen = tracks[static_cast<size_t>(c)];
  if (chosen.parts.empty() && buildOnDemand) buildOnDemand(c, chosen);
  for (int i = 0; i <= last; ++i) {
    for (auto& part : tracks[static_cast<size_t>(i)].parts) {
      if (part) part->SetActive(i == c);
    }
  }
  return chosen;
}

}  // namespace game
