/*
 * Rebuilds a recorded event from a replay file so that it can be watched without being run.
 * LoadSavedReplay reads the record, puts its choices into UtilityData, loads the scene and
 * disables the mode controller, then gives the recorder one car per record entry before handing it
 * the samples. Each step relies on the one before, and a failing step ends the load with false.
 * Once playback has started, a watcher component checks the recorder after each frame and reports
 * the end after one full loop.
 */
#include "app/SavedReplay.h"

#include <algorithm>
#include <array>

#include "camera/PlayerCameraManager.h"
#include "core/RunReport.h"
#include "data/Cars.h"
#include "data/UtilityData.h"
#include "engine/data/SceneFile.h"
#include "engine/data/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UICanvas.h"
#include "mode/GameManagerBase.h"
#include "race/TrackLoader.h"
#include "replay/ReplayBase.h"
#include "replay/ReplayFile.h"
#include "replay/UIReplay.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace app {
namespace {

// Tells the runner the replay has been shown once through (the recorder loops by itself).
class SavedReplayWatcher : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}
  void OnAfterFrame() override {
    const game::ReplayBase* replay = game::ReplayBase::I();
    // The loop count stays at 1 or more after the first pass, so said_ keeps the end from being
    // reported again on later frames.
    if (said_ || replay == nullptr || replay->playbackLoops < 1) return;
    said_ = true;
    core::ReportEventEnded();
  }

 private:
  bool said_ = false;
};

// The order is front left, front right, rear left, rear right.
std::array<engine::Entity*, 4> WheelsOf(const game::Mox_CarControllerV3& c) {
  return {c.FrontLeftWheelTransform.get(), c.FrontRightWheelTransform.get(), c.RearLeftWheelTransform.get(),
          c.RearRightWheelTransform.get()};
}

// The car as the event showed it: the catalogue car, in the player's saved paint or the
// opponent row's of the same name.
engine::Entity* SpawnCar(const game::ReplayCarRecord& rec, std::string& error) {
  const game::Cars* cars = game::Cars::I();
  // A negative id never reaches the catalogue; it ends in the same error as an id with no
  // template.
  const engine::EntityTemplate* tmpl = cars != nullptr && rec.carId >= 0 ? cars->GetCar(rec.carId) : nullptr;
  if (tmpl == nullptr) {
    error = "its car " + rec.name + " (catalogue id " + std::to_string(rec.carId) + ") is not in this game";
    return nullptr;
  }
  // A record without poses still gets its car, placed at the default pose.
  const game::ReplayPose first = rec.poses.empty() ? game::ReplayPose{} : rec.poses.front();
  engine::Entity* car = engine::Clone(*tmpl, first.pos, first.rot);
  if (car == nullptr) {
    error = "its car " + rec.name + " could not be made";
    return nullptr;
  }
  car->SetTag(rec.tag.empty() ? "Untagged" : rec.tag);
  if (auto* info = car->GetComponent<game::CarInfo>()) {
    // Finds the first opponent row with this name; cars is not null here, because a template was
    // found through it.
    const auto row = std::find_if(cars->aiRacers.begin(), cars->aiRacers.end(),
                                  [&](const game::AIRacer& r) { return r.name == rec.name; });
    // The tag is tested as well as the name, so a player who shares an opponent's name keeps the
    // saved paint. A car with no matching row also takes this second branch.
    if (rec.tag != "Player" && row != cars->aiRacers.end()) {
      info->SetupAI(*row);
    } else {
      info->ApplyCustomization();
    }
  }
  car->SetName(rec.name);
  return car;
}

// The walk starts at t itself, so a transform counts as its own ancestor and a canvas on the
// replay screen's own object stays on.
bool IsAncestorOf(const engine::Transform& above, const engine::Transform* t) {
  for (; t != nullptr; t = t->parent()) {
    if (t == &above) return true;
  }
  return false;
}

// Only the replay screen shows: the event's own screens and the driving controls would
// wait for an event that never starts.
void ShowOnlyReplayScreen(engine::Scene& scene) {
  game::UIReplay* screen = scene.FindFirstOfType<game::UIReplay>(true);
  if (screen == nullptr) return;
  for (engine::UICanvas* canvas : scene.FindAllOfType<engine::UICanvas>()) {
    // A canvas above the replay screen must stay active, since switching off a parent would hide
    // the screen with it.
    if (!IsAncestorOf(canvas->transform(), &screen->transform())) canvas->entity().SetActive(false);
  }
  // Screens that share the replay screen's canvas are not caught by the loop above, so its
  // siblings are switched off here.
  if (engine::Transform* parent = screen->transform().parent()) {
    for (engine::Transform* sibling : parent->children()) {
      sibling->entity().SetActive(&sibling->entity() == &screen->entity());
    }
  }
  // Needed when the screen has no parent, as the sibling loop is then skipped.
  screen->entity().SetActive(true);
}

}  // namespace

bool LoadSavedReplay(engine::Scene& scene, const std::filesystem::path& file, std::string& error) {
  game::ReplayReadResult read = game::ReadReplayFile(file);
  if (!read.record) {
    error = read.error;
    return false;
  }
  const game::ReplayRecord& record = *read.record;
  // Checked before UtilityData is touched, so a file from an unknown scene leaves the current
  // choices as they were.
  if (engine::SceneList::IndexOf(record.scene) < 0) {
    error = "it was recorded in the scene \"" + record.scene + "\", which this game does not have";
    return false;
  }
  // Set before the scene loads, so that objects starting up with it already find the recorded
  // choices. A recorded lap count of 0 becomes 1.
  game::UtilityData::raceTrack = record.track;
  game::UtilityData::demoTrack = record.track;
  game::UtilityData::raceType = record.raceType;
  game::UtilityData::laps = std::max(record.laps, 1);
  game::UtilityData::difficulty = record.difficulty;
  if (!engine::SceneLoader::LoadScene(scene, record.scene)) {
    error = "its scene \"" + record.scene + "\" could not be loaded";
    return false;
  }
  // Looked up after the load, because the loaded scene has to provide both; a scene lacking either
  // is refused.
  game::GameManagerBase* mode = game::GameManagerBase::I();
  game::ReplayBase* replay = game::ReplayBase::I();
  if (mode == nullptr || replay == nullptr) {
    error = "its scene \"" + record.scene + "\" has no event to replay";
    return false;
  }
  // Kept disabled, the controller never spawns its own cars or counts down.
  mode->SetEnabled(false);
  mode->gameOver = true;
  // A controller that makes its track or arena only when it begins leaves it to here;
  // loading the one already made is harmless.
  if (game::TrackLoader* tracks = game::TrackLoader::I()) tracks->LoadTrack(record.track);
  for (const game::ReplayCarRecord& rec : record.cars) {
    engine::Entity* car = SpawnCar(rec, error);
    if (car == nullptr) return false;
    const auto* controller = car->GetComponent<game::Mox_CarControllerV3>();
    // A car without this controller is still added, with four null wheels.
    replay->AddCar(*car, controller != nullptr ? WheelsOf(*controller) : std::array<engine::Entity*, 4>{});
    if (rec.tag == "Player") {
      mode->playerCarTransform = engine::Ref<engine::Entity>(car);
      if (game::PlayerCameraManager* cameras = game::PlayerCameraManager::I()) cameras->SetPlayerCar(*car);
    }
  }
  // All cars have been added in the record's order by now; sample 0 then puts them in place before
  // playback starts.
  if (!replay->LoadSamples(record, error)) return false;
  replay->ShowSample(0);
  ShowOnlyReplayScreen(scene);
  mode->ReplayPlaybackStart();
  scene.CreateEntity("SavedReplay").AddComponent<SavedReplayWatcher>();
  // Totals the dents of all cars for the report alone: cars with 3, 0 and 2 give 5.
  size_t dents = 0;
  for (const game::ReplayCarRecord& rec : record.cars) dents += rec.dents.size();
  core::Report("replay", {{"file", file.string()},
                          {"dents", dents},
                          {"scene", record.scene},
                          {"cars", record.cars.size()},
                          {"samples", record.sampleCount()}});
  return true;
}

}  // namespace app
