/*
 * Keeps a list of track records and shows one track at a time. ListTracksOnDemand pairs a builder
 * with a blank record for each readable path. LoadTrack runs that builder when the chosen record
 * has no parts, then switches parts on and off.
 */
#include "race/TrackLoader.h"

#include <algorithm>
#include <string>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

namespace game {

VAROKETT_COMPONENT(TrackLoader);

Track TrackLoader::LoadTrack(int t) {
  // With no tracks, clamp would get an upper bound of -1, below its lower bound, which is
  // undefined.
  if (tracks.empty()) return {};
  const int last = static_cast<int>(tracks.size()) - 1;
  const int c = std::clamp(t, 0, last);
  if (c != t) {
    core::Log::Error("Couldn't load Track " + std::to_string(t) + ", loading Track " + std::to_string(c) + " instead");
  }
  Track& chosen = tracks[static_cast<size_t>(c)];
  // Building comes before the loop below, so new parts are switched too.
  if (chosen.parts.empty() && buildOnDemand) buildOnDemand(c, chosen);
  for (int i = 0; i <= last; ++i) {
    for (auto& part : tracks[static_cast<size_t>(i)].parts) {
      if (part) part->SetActive(i == c);
    }
  }
  return chosen;
}

void ListTracksOnDemand(engine::Entity& holder, const std::vector<std::string>& paths, const std::string& what,
                        const std::function<TrackBuilder(const std::string& path, std::string& whyNot)>& read) {
  auto* loader = holder.GetComponent<TrackLoader>();
  if (loader == nullptr) loader = &holder.AddComponent<TrackLoader>();
  auto builders = std::make_shared<std::vector<TrackBuilder>>();
  for (const std::string& path : paths) {
    std::string whyNot;
    TrackBuilder build = read(path, whyNot);
    if (!build) {
      core::Log::Error(whyNot + "; the " + what + " list goes on without " + path);
      continue;
    }
    // Builder and record are added together to share an index: starting from an empty loader,
    // paths A, B, C with B unreadable put C at 1 in both.
    builders->push_back(std::move(build));
    loader->tracks.emplace_back();
  }
  engine::Scene* owner = &holder.scene();
  loader->buildOnDemand = [owner, builders](int index, Track& record) {
    owner->BeginConstruction();
    record = (*builders)[static_cast<size_t>(index)](*owner, index);
    owner->EndConstruction();
  };
}

}  // namespace game
