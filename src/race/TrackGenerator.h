#pragma once
// Builds the racing scene's tracks from their descriptions when the scene is created, and
// hands them to the scene's TrackLoader. Runs before the race controller is created.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "race/TrackDescription.h"
#include "race/TrackLoader.h"

namespace game {

class TrackGenerator : public engine::Component {
 public:
  static constexpr int kHookOrder = -100;

  std::vector<std::string> tracks;  // resource paths of the descriptions, in track order ("Tracks/Oval")

  template <class V>
  void Visit(V& v) {
    v("tracks", tracks);
  }

  void OnCreate() override;
};

// Builds one track's objects under a new root and returns its record.
Track BuildTrack(engine::Scene& scene, const TrackDescription& description, int index);

}  // namespace game
