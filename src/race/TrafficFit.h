#pragma once
// The content-build step that fits a town's traffic network to the ground: the track is
// built in a scene of its own, its nodes are dropped onto the streets and its straight
// connections split over the hills, and the network is read back as data to be saved
// with the track description.
#include <filesystem>
#include <string>

#include "engine/scene/Scene.h"
#include "race/TrackDescription.h"

namespace game {

// Builds `description` in `scene` (an empty one) and returns its fitted network.
TrafficNetwork FitTrafficNetwork(engine::Scene& scene, const TrackDescription& description);

// Reads the track description file, fits its network and writes it back into the file's
// "town" section. False, with the reason in `whyNot`, when the file cannot be read or
// written or has no town.
bool FitTrafficNetworkFile(const std::filesystem::path& file, std::string* whyNot);

}  // namespace game
