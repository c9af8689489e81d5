#pragma once
// Plays a replay file instead of an event: the event's scene is loaded with the choices
// the file names, its mode controller is kept from starting the event, the recorded cars
// are put in from the catalogue in their paint, and the replay screen plays the samples.
// A headless run ends after one pass through the recording.
#include <filesystem>
#include <string>

namespace engine {
class Scene;
}

namespace app {

// False, with the reason in `error`, when the file cannot be read or its scene, track or
// cars are not in this game.
bool LoadSavedReplay(engine::Scene& scene, const std::filesystem::path& file, std::string& error);

}  // namespace app
