#pragma once
// The racing scene's tracks: only the loaded track's parts are active. A track may be
// built on demand the first time it is loaded, so a race pays only for its own track.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"

namespace game {

struct Track {
  std::string name;                                 // shown in the results title
  std::vector<engine::Ref<engine::Entity>> parts;   // everything that belongs to the track
  engine::Ref<engine::Entity> pathContainer;        // parent of the route waypoints (has the WaypointCircuit)
  engine::Ref<engine::Entity> spawnpointContainer;  // parent of the grid slots, slot 1 first
  engine::Ref<engine::Entity> checkpointContainer;  // parent of the checkpoint triggers
  engine::Ref<engine::Entity> timeTrialStartPoint;  // where the time-trial car starts

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("parts", parts);
    v("pathContainer", pathContainer);
    v("spawnpointContainer", spawnpointContainer);
    v("checkpointContainer", checkpointContainer);
    v("timeTrialStartPoint", timeTrialStartPoint);
  }
};

class TrackLoader : public engine::Component, public engine::SceneSingleton<TrackLoader> {
 public:
  std::vector<Track> tracks;
  // Fills in a track record that has no parts yet (set by whoever knows how to build it).
  std::function<void(int index, Track& record)> buildOnDemand;

  template <class V>
  void Visit(V& v) {
    v("tracks", tracks);
  }

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }

  // Activates track t (clamped into the list, with an error), building it first if it was
  // left for later, and returns it; with no tracks at all, an empty record.
  Track LoadTrack(int t);
};

// Builds one track of a list into the scene, given its index.
using TrackBuilder = std::function<Track(engine::Scene& scene, int index)>;

// Fills the TrackLoader on `holder` (added when it has none) with one record per path that
// `read` can read, each built by the builder `read` returns the first time it is loaded.
// Descriptions are small and read now, so a missing file is reported at once (`what`
// names the list: "track", "arena"); the geometry is built only for what an event loads.
void ListTracksOnDemand(engine::Entity& holder, const std::vector<std::string>& paths, const std::string& what,
                        const std::function<TrackBuilder(const std::string& path, std::string& whyNot)>& read);

}  // namespace game
