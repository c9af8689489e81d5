/*
 * Runs one race from the grid to the results and the coin reward, and can turn a copy of a racer
 * into a time-trial ghost. OnCreate collects the menu choices, the track parts and the player's
 * car template; OnBegin then fits laps and racers to the race type, spawns the cars and starts the
 * Countdown routine. Except in a time trial, that routine ends in StartRace, which frees the cars.
 * OnFrame refreshes the HUD, and once EndRace has set raceCompleted it also waits for the other
 * racers. The race-state flags decide when a pause is accepted.
 */
#include "race/RaceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "camera/PlayerCameraManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "damage/GameHealth.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/Serialization.h"
#include "data/UtilityData.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "menu/UIGameOver.h"
#include "menu/UIPause.h"
#include "menu/UITextCounter.h"
#include "mode/UIRanking.h"
#include "platform/AudioManager.h"
#include "platform/LocalizationManager.h"
#include "race/GhostVehicle.h"
#include "race/OpponentControl.h"
#include "race/ProgressTracker.h"
#include "race/RankManager.h"
#include "race/Spawnpoints.h"
#include "race/Statistics.h"
#include "race/TimeTrialConfig.h"
#include "race/TrackLoader.h"
#include "race/UIRacingMode.h"
#include "race/WaypointArrow.h"
#include "race/WaypointCircuit.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

VAROKETT_COMPONENT(RaceManager);
VAROKETT_COMPONENT(DataLoader);

namespace {

// `otherVal` when it is smaller, else `val`; never 0.
int SetValue(int val, int otherVal) {
  // With 8 racers asked for and 6 slots the result is 6. With no slots it is 1, so the caller must
  // still check that a slot exists.
  const int result = otherVal < val ? otherVal : val;
  return result == 0 ? 1 : result;
}

// The order is front left, front right, rear left, rear right. An entry is null when the
// controller has no transform set for that wheel.
std::array<engine::Entity*, 4> WheelsOf(const Mox_CarControllerV3& c) {
  return {c.FrontLeftWheelTransform.get(), c.FrontRightWheelTransform.get(), c.RearLeftWheelTransform.get(),
          c.RearRightWheelTransform.get()};
}

}  // namespace

// Gives null when there is no game mode or when the running mode is not a race, so callers have to
// check the result.
RaceManager* RaceManager::I() {
  GameManagerBase* mode = GameManagerBase::I();
  return mode != nullptr ? engine::detail::CastComponent<RaceManager>(mode) : nullptr;
}

// ---- creation ------------------------------------------------------------------

void RaceManager::OnCreate() {
  GameManagerBase::OnCreate();
  if (loadRacePreferences) {
    if (DataLoader* loader = scene().FindFirstOfType<DataLoader>()) {
      loader->LoadRacePreferences();
    } else {
      core::Log::Warning("将 DataLoader 组件添加到场景中以加载种族首选项!");
    }
  }
  // Without a TrackLoader the containers keep what they held before. An empty spawnpointContainer
  // later makes SpawnRacers declare the scene unusable.
  if (TrackLoader* tracks = TrackLoader::I()) {
    const Track track = tracks->LoadTrack(UtilityData::raceTrack);
    pathContainer = track.pathContainer;
    spawnpointContainer = track.spawnpointContainer;
    checkpointContainer = track.checkpointContainer;
    timeTrialStartPoint = track.timeTrialStartPoint;
    trackName = track.name;
  }
  // Runs whether or not a DataLoader was used, so the selected car replaces any template set
  // earlier.
  if (Cars* cars = Cars::I()) playerCar = cars->GetPlayerCar(Cars::GetSelectedCarID());
}

// Copies the choices held in UtilityData, the saves and the settings into the race. It has to run
// before InitializeRace, which derives laps and grid size from these fields. A missing source
// leaves the matching scene setting as it was.
void DataLoader::LoadRacePreferences() {
  RaceManager* race = RaceManager::I();
  if (race == nullptr) return;
  if (Cars* cars = Cars::I()) race->playerCar = cars->GetPlayerCar(Cars::GetSelectedCarID());
  const std::string saved = Serialization::GetString("PlayerName", "");
  if (!saved.empty()) race->playerName = saved;
  if (GameSettings* settings = GameSettings::I(); settings != nullptr && !settings->difficulties.empty()) {
    // The clamp keeps a stale difficulty inside the list: with 3 entries, 7 becomes 2. One is
    // added to the opponents because totalRacers counts the player too.
    const int d = std::clamp(UtilityData::difficulty, 0, static_cast<int>(settings->difficulties.size()) - 1);
    race->totalRacers = settings->difficulties[static_cast<size_t>(d)].opponents + 1;
  }
  race->totalLaps = UtilityData::laps;
  // 0 to 5 is the full range of RaceType, so the cast cannot yield a value without an enumerator.
  race->_raceType = static_cast<RaceManager::RaceType>(std::clamp(UtilityData::raceType, 0, 5));
}

void RaceManager::OnBegin() {
  // Capture is set up before the race because InitializeRace already uses it: spawning registers
  // the cars with the replay, and a time trial ends the capture again.
  ReplayCaptureInit();
  InitializeRace();
  // The HUD is looked up after the cars are spawned and the countdown routine has been started,
  // which is why that routine tests ui before each use.
  ui = engine::Ref<UIRacingMode>(UIRacingMode::I());
  if (ui) ui->Init(true);
}

void RaceManager::OnDestroy() { GameManagerBase::OnDestroy(); }

// Applies the rules of the race type first, then prepares the route, then spawns. SpawnRacers
// reads totalRacers as adjusted here and may lower it further to the number of grid slots.
void RaceManager::InitializeRace() {
  switch (_raceType) {
    case RaceType::LapKnockout:
      // Laps are one fewer than racers, so 4 racers drive 3 laps. Raising the grid to at least 2
      // keeps the lap count from falling to 0.
      if (totalRacers <= 1) totalRacers = 2;
      totalLaps = totalRacers - 1;
      break;
    case RaceType::Checkpoints: totalLaps = 1; break;
    case RaceType::Elimination:
      if (totalRacers <= 1) totalRacers = 2;
      // The clock starts with a full interval, so the HUD shows eliminationTime as the wait before
      // the first elimination.
      eliminationCounter = eliminationTime;
      break;
    case RaceType::TimeTrial:
      totalRacers = 1;
      ReplayCaptureEnd();  // no replay is recorded for a time trial
      break;
    default: break;
  }
  ConfigureNodes();
  SpawnRacers();
}

// Turns each route node towards the following one and measures the lap. The last node faces the
// first: with 4 nodes, index 3 looks at index (3 + 1) % 4 = 0.
void RaceManager::ConfigureNodes() {
  if (!pathContainer) return;
  const std::vector<engine::Transform*> nodes = DescendantsInOrder(pathContainer->transform());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const engine::Transform* next = nodes[(i + 1) % nodes.size()];
    // A route with a single node would make it look at itself, which gives no direction.
    if (next != nodes[i]) nodes[i]->LookAt(next->position());
  }
  if (auto* circuit = pathContainer->GetComponent<WaypointCircuit>()) {
    // Refresh comes before the distances are read, so that raceDistance is taken from the
    // refreshed route. The last entry is used as the lap length, and an empty list gives 0.
    circuit->Refresh();
    raceDistance = circuit->distances().empty() ? 0.0f : circuit->distances().back();
  }
}

// ---- spawning ------------------------------------------------------------------

void RaceManager::SpawnRacers() {
  // Both early returns leave before the countdown is started, so a scene without a car or a grid
  // never reaches StartRace through it.
  if (playerCar == nullptr) {
    core::Log::Error("请添加玩家车辆！");
    scene().DeclareUnusable("the car catalogue has no car for the player");
    return;
  }
  if (!spawnpointContainer) {
    scene().DeclareUnusable("there is no usable track to race on");
    return;
  }
  spawnpoints.clear();
  if (spawnpointContainer) {
    for (engine::Transform* t : DescendantsInOrder(spawnpointContainer->transform()))
      spawnpoints.emplace_back(t->entity());
  }
  totalRacers = SetValue(totalRacers, static_cast<int>(spawnpoints.size()));
  // The rank is 1-based while the loop index starts at 0: rank 3 puts the player in slot index 2,
  // and the other slots go to opponents. This replaces any value playerStartRank had before.
  playerStartRank = totalRacers > 1 ? core::Random::Range(1, totalRacers) : 1;

  for (int j = 0; j < totalRacers; ++j) {
    // totalRacers is at least 1 even when there are no slots, and a slot reference may be empty,
    // so both are checked before use.
    if (j >= static_cast<int>(spawnpoints.size()) || !spawnpoints[static_cast<size_t>(j)]) continue;
    engine::Transform& slot = spawnpoints[static_cast<size_t>(j)]->transform();
    engine::Entity* car = j == playerStartRank - 1 ? SpawnPlayer(slot) : SpawnOpponent(j, slot);
    if (car != nullptr) PrepareSpawnedCar(*car);
  }
  // The standings count the racers once the whole grid is filled; calling this inside the loop
  // would count a partial field.
  if (RankManager* ranks = RankManager::I()) ranks->RefreshRacerCount();
  StartRoutine("Countdown", Countdown(countdownDelay));
  SetRacerPreferences();
}

// Clones the player's template and connects the copy to the touch controls, the camera and the
// HUD's data sources. A null result leaves the slot empty and playerStats unset.
engine::Entity* RaceManager::SpawnPlayer(engine::Transform& slot) {
  const bool timeTrial = _raceType == RaceType::TimeTrial;
  // A time trial begins at the track's own start point if it has one, otherwise at the grid slot.
  engine::Transform& at = timeTrial && timeTrialStartPoint ? timeTrialStartPoint->transform() : slot;
  engine::Entity* car = engine::Clone(*playerCar, at.position(), at.rotation());
  if (car == nullptr) return nullptr;
  CheckDrivable(*car);
  // SetRacerPreferences finds the player's car by this tag when it hands out the name.
  car->SetTag("Player");
  if (timeTrial) car->AddComponent<TimeTrialConfig>();
  playerCarTransform = engine::Ref<engine::Entity>(car);
  if (MobileControls* hud = MobileControls::I()) hud->Setup(car->GetComponent<Mox_CarControllerV3>());
  if (auto* info = car->GetComponent<CarInfo>()) info->ApplyCustomization();
  if (PlayerCameraManager* cameras = PlayerCameraManager::I()) cameras->SetPlayerCar(*car);
  // Either reference stays empty when the template lacks the component, so UpdateUI, EndRace and
  // ShowResults test playerStats first.
  playerStats = engine::Ref<Statistics>(car->GetComponent<Statistics>());
  playerPT = engine::Ref<ProgressTracker>(car->GetComponent<ProgressTracker>());
  return car;
}

// The grid index also picks the computer racer, so the entry at the player's index goes unused:
// with the player in slot index 1 of 4, racers 0, 2 and 3 appear. Any null return leaves that slot
// empty and the race goes on with fewer cars.
engine::Entity* RaceManager::SpawnOpponent(int index, engine::Transform& slot) {
  Cars* cars = Cars::I();
  if (cars == nullptr) return nullptr;
  const AIRacer& racer = cars->GetAIRacer(index);
  const engine::EntityTemplate* tmpl = cars->GetCar(racer.carID);
  if (tmpl == nullptr) return nullptr;
  engine::Entity* car = engine::Clone(*tmpl, slot.position(), slot.rotation());
  if (car == nullptr) return nullptr;
  StripPlayerParts(*car);
  if (auto* arrow = car->GetComponent<WaypointArrow>()) scene().DestroyNow(*arrow);
  OpponentControl& driver = car->AddComponent<OpponentControl>();
  car->SetTag("Opponent");
  if (auto* info = car->GetComponent<CarInfo>()) {
    info->SetupAI(racer);
    // The driver takes its speed from the catalogue entry only when the car has a CarInfo;
    // otherwise it keeps its default.
    driver.speedFactor = racer.racingMaxSpeed;
  }
  return car;
}

void RaceManager::PrepareSpawnedCar(engine::Entity& car) {
  if (auto* controller = car.GetComponent<Mox_CarControllerV3>()) ReplayAddRacer(car, WheelsOf(*controller));
  // Racers take damage and show it, but a race never wrecks a car.
  if (auto* health = car.GetComponent<GameHealth>()) health->invincible = true;
  if (_raceType != RaceType::TimeTrial) {
    // The car may settle on its springs but not roll off the grid before the start.
    if (auto* body = car.GetComponent<engine::Rigidbody>()) {
      // Height stays free so the suspension can settle. StartRace lifts the freeze; time-trial
      // cars are left out because their countdown returns at once and would never call it.
      body->SetConstraints(engine::kFreezePositionX | engine::kFreezePositionZ);
    }
  }
}

void RaceManager::SetRacerPreferences() {
  for (Statistics* stats : scene().FindAllOfType<Statistics>()) {
    if (stats->entity().CompareTag("Player")) stats->entity().SetName(playerName);
  }
}

// ---- countdown and start -------------------------------------------------------

engine::Routine RaceManager::Countdown(float delay) {
  // A time trial has no countdown, so this routine neither shows numbers nor calls StartRace for
  // it.
  if (_raceType == RaceType::TimeTrial) co_return;
  co_await engine::Seconds(delay);
  startCountdown = true;
  // One is added because each step subtracts before it shows. From 3 the counter starts at 4, and
  // with the timer at 1 second the numbers 3, 2 and 1 follow a second apart, then the start signal
  // about a second after the 1.
  currentCountdownTime = countdownFrom + 1;
  while (startCountdown) {
    countdownTimer -= clock().deltaTime;
    if (currentCountdownTime <= 0) {
      ReplayCaptureStart();
      // Cleared before StartRace because PauseGame refuses while this flag is set; it also ends
      // the loop condition.
      startCountdown = false;
      if (ui) ui->txtCountdown = "出发!";
      PlayCountdownSound(AudioManager::CountdownStart(), AudioManager::CountdownVolume());
      core::Report("countdown", {{"text", "出发!"}});
      StartRace();
      // The start text stays up for one second while the race is already running.
      co_await engine::Seconds(1.0);
      if (ui) ui->txtCountdown.clear();
      co_return;
    }
    // Each step resets the timer to a full second. The step that reaches 0 shows no number; the
    // next frame takes the start branch above.
    if (countdownTimer < 0.01f) {
      currentCountdownTime -= 1;
      countdownTimer = 1.0f;
      if (currentCountdownTime > 0) {
        const std::string text = std::to_string(currentCountdownTime);
        if (ui) ui->txtCountdown = text;
        PlayCountdownSound(AudioManager::CountdownBeep(), AudioManager::CountdownVolume());
        core::Report("countdown", {{"text", text}});
      }
    }
    co_await engine::NextFrame();
  }
}

void RaceManager::StartRace() {
  for (Statistics* stats : scene().FindAllOfType<Statistics>()) {
    engine::Entity& car = stats->entity();
    if (auto* controller = car.GetComponent<Mox_CarControllerV3>()) controller->canControl = true;
    // Each car with race statistics enters the list, the player included, since an elimination
    // race can remove any of them.
    if (_raceType == RaceType::Elimination) eliminationList.emplace_back(stats);
    // Passing 0 clears the position freeze set by PrepareSpawnedCar. Without it the cars would
    // have control but stay fixed in X and Z.
    if (auto* body = car.GetComponent<engine::Rigidbody>()) body->SetConstraints(0);
  }
  raceStarted = true;
  // What the race runs with, as the menu chose it and the race type's rules made it.
  core::Report(
      "start",
      {{"track", trackName}, {"race_type", static_cast<int>(_raceType)}, {"laps", totalLaps}, {"racers", totalRacers}});
}

// ---- every frame ---------------------------------------------------------------

void RaceManager::OnFrame() {
  // The back button only ever opens the pause here; it does not resume. PauseGame itself ignores
  // the press outside the running race.
  if (auto* input = scene().GetSystem<engine::Input>(); input != nullptr && input->backPressed()) PauseGame(true);
  if (_raceType == RaceType::Elimination) CalculateEliminationTime();
  UpdateUI();
  CheckEventEnd();
}

// After every racer's clock has counted this frame.
void RaceManager::OnAfterFrame() { KnockoutRacersOutOfTime(); }

void RaceManager::CheckEventEnd() {
  // Racers still driving get this long after the player's end to finish.
  constexpr double kGraceSeconds = 120.0;
  // Nothing is checked until the player's race has ended, and nothing after the end was reported,
  // so the report goes out once.
  if (!raceCompleted || eventEnded_) return;
  // The racers are the standings' (a time-trial ghost is not one); without standings,
  // every car with race statistics.
  const auto over = [](const Statistics* stats) {
    // A reference whose racer is gone counts as done, so a removed car cannot hold up the end.
    return stats == nullptr || stats->finishedRace || stats->knockedOut;
  };
  bool allDone = true;
  const RankManager* ranks = RankManager::I();
  if (ranks != nullptr && !ranks->racerRanksUnsorted.empty()) {
    for (const Ranker& r : ranks->racerRanksUnsorted) allDone = allDone && over(r.stats.get());
  } else {
    for (const Statistics* stats : scene().FindAllOfType<Statistics>()) allDone = allDone && over(stats);
  }
  const double now = clock().timeSinceLoad;
  // If the player ends at 90 s and a racer is still driving, the event goes on until 210 s at the
  // latest before the closing wait begins.
  if (!allDone && now - playerEndTime_ < kGraceSeconds) return;
  // The standings refresh reports once a second; give it one more round to show the end.
  if (allDoneTime_ < 0.0) allDoneTime_ = now;
  // The negative start value of allDoneTime_ means not yet set, so the moment is stored once.
  // Waiting 1.5 s covers a full one-second refresh with some margin.
  if (now - allDoneTime_ < 1.5) return;
  eventEnded_ = true;
  core::ReportEventEnded();
}

void RaceManager::UpdateUI() {
  if (!ui || !playerStats) return;
  const Statistics& p = *playerStats;
  const RankManager* ranks = RankManager::I();
  // Without a RankManager the grid size stands in for the number of current racers.
  const int current = ranks != nullptr ? ranks->currentRacers : totalRacers;
  ui->txtPosition = "位置 " + std::to_string(p.rank) + "/" + std::to_string(current);
  ui->txtLap = "圈数 " + std::to_string(p.lap) + "/" + std::to_string(totalLaps);
  ui->txtTimerCurrent = _raceType == RaceType::Elimination ? "下一个击败 " + FormatTimeParts(eliminationCounter)
                                                           : "当前 " + p.currentLapTime;
  ui->txtTimerTotal = "总共 " + p.totalRaceTime;
  if (p.goingWrongway && ui->txtWrongDirection.empty()) {
    ui->txtWrongDirection = "方向错误!";
  } else if (!ui->txtWrongDirection.empty()) {
    ui->txtWrongDirection.clear();
  }
}

std::string RaceManager::FormatTime(float time) {
  std::string out;
  FormatTimeInto(time, out);
  return out;
}

namespace {

// A race clock's minutes, seconds and hundredths.
struct ClockParts {
  int m, s, ms;
};

// 83.456 s gives 1 minute, 83 % 60 = 23 seconds and 8345 % 100 = 45 hundredths, shown as 01:23:45.
// Fractions are cut off, not rounded. A negative time gives a negative minute, because floor
// rounds down.
ClockParts PartsOf(float time) {
  return {static_cast<int>(std::floor(time / 60.0f)), static_cast<int>(time) % 60,
          static_cast<int>(time * 100.0f) % 100};
}

void WriteParts(const ClockParts& p, std::string& out) {
  if (p.m >= 0 && p.m < 100 && p.s >= 0 && p.ms >= 0) {
    // The usual case by hand: every racer's clocks are formatted every frame.
    const char text[8] = {static_cast<char>('0' + p.m / 10),  static_cast<char>('0' + p.m % 10), ':',
                          static_cast<char>('0' + p.s / 10),  static_cast<char>('0' + p.s % 10), ':',
                          static_cast<char>('0' + p.ms / 10), static_cast<char>('0' + p.ms % 10)};
    // The array has no terminating zero, so its length must be passed along.
    out.assign(text, sizeof text);
    return;
  }
  // Handles 100 minutes or more and negative parts. Three ints of up to 11 characters, two colons
  // and the terminator need 36 bytes, so 48 is enough; a failed snprintf gives an empty string.
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.m, p.s, p.ms);
  out.assign(buf, static_cast<size_t>(std::max(n, 0)));
}

}  // namespace

void RaceManager::FormatTimeInto(float time, std::string& out) { WriteParts(PartsOf(time), out); }

std::string RaceManager::FormatTimeParts(float time) {
  const ClockParts p = PartsOf(time);
  m = p.m;
  s = p.s;
  ms = p.ms;
  std::string out;
  WriteParts(p, out);
  return out;
}

// Returns a view that does not own the points, so callers must not keep it beyond the route's own
// data. Without a path container or circuit it is empty.
std::span<const core::Vec3> RaceManager::CoursePoints() const {
  const auto* circuit = pathContainer ? pathContainer->GetComponent<WaypointCircuit>() : nullptr;
  return circuit != nullptr ? std::span<const core::Vec3>(circuit->points()) : std::span<const core::Vec3>{};
}

void RaceManager::HandPlayerToComputer(engine::Entity& player) {
  if (auto* stats = player.GetComponent<Statistics>()) {
    stats->autopilot = true;  // the race's own hand-backs (the time trial's start) leave it driving
    stats->AIMode();
    return;
  }
  // A car outside the race's standings has no progress to follow; it still gets the driver.
  auto* driver = player.GetComponent<OpponentControl>();
  // An existing driver is reused and switched on, so calling this twice does not add a second one.
  if (driver == nullptr) driver = &player.AddComponent<OpponentControl>();
  driver->SetEnabled(true);
}

void RaceManager::PauseGame(bool pause) {
  // The pause screen is built on the first call that finds the HUD's template and then reused.
  // This happens even when the request itself is refused below.
  if (!uiP && ui && ui->menuPaused) uiP = engine::Ref<UIPause>(UIPause::Setup(ui->menuPaused.get(), ui->transform()));
  // The same test applies to pausing and resuming: before the start, during the countdown, after
  // the player's end and after a knockout, time scale and racePaused are left alone.
  if (!raceStarted || startCountdown || raceCompleted || raceKO) return;
  scene().SetTimeScale(pause ? 0.0f : 1.0f);
  racePaused = pause;
  if (uiP) uiP->entity().SetActive(pause);
}

// ---- the end -------------------------------------------------------------------

void RaceManager::EndRace(int rank) {
  // From here PauseGame refuses, and CheckEventEnd starts looking at the other racers.
  raceCompleted = true;
  int reward = 0;
  if (GameSettings* settings = GameSettings::I(); settings != nullptr && !settings->difficulties.empty()) {
    const int d = std::clamp(UtilityData::difficulty, 0, static_cast<int>(settings->difficulties.size()) - 1);
    // The three prizes are packed in one vector: x for first, y for second, z for third, with
    // fractions cut off. Lower places, or settings without difficulties, leave the reward at 0.
    const core::Vec3 rewards = settings->difficulties[static_cast<size_t>(d)].rewards;
    if (rank == 1) reward = static_cast<int>(rewards.x);
    if (rank == 2) reward = static_cast<int>(rewards.y);
    if (rank == 3) reward = static_cast<int>(rewards.z);
  }
  // One update: another game on the same saves cannot pay between the read and the write.
  // When it could not be saved (logged), the results show the balance that is saved.
  const std::optional<int> paid = Serialization::AddCoins(reward);
  const int coins = paid ? *paid : Serialization::GetCoins();
  // The results count up from the earlier balance: a stored total of 1700 after a reward of 500
  // starts at 1200. If saving failed, both numbers are equal and nothing counts up.
  const int coinsBefore = paid ? coins - reward : coins;
  if (ui && ui->oRacePanel) ui->oRacePanel->SetActive(false);
  if (MobileControls* hud = MobileControls::I()) hud->Disable();
  const float time = playerStats ? playerStats->totalTimeCounter : 0.0f;
  core::Report("player_end", {{"place", rank}, {"reward", reward}, {"coins", coins}, {"time", time}});
  ShowResults(rank, reward, coinsBefore, coins);
  StartRoutine("UpdateRaceStandings", UpdateRaceStandings());
  // Starts the grace period that CheckEventEnd grants the remaining racers.
  playerEndTime_ = clock().timeSinceLoad;
  gameOver = true;
  ReplayCaptureEnd();
}

void RaceManager::ShowResults(int rank, int reward, int coinsBefore, int coins) {
  if (!ui || !ui->oRaceCompleted) return;
  UIGameOver* screen = UIGameOver::Setup(ui->oRaceCompleted.get(), ui->transform());
  if (screen == nullptr) return;
  uiGO = engine::Ref<UIGameOver>(screen);
  // The HUD now points at the filled copy instead of the template, so later uses of oRaceCompleted
  // reach the screen the player sees.
  ui->oRaceCompleted = engine::Ref<engine::Entity>(screen->entity());
  const LocalizationManager& words = LocalizationManager::GetInstance();
  const std::string mode =
      _raceType == RaceType::Circuit ? words.Text("results_circuit", "内圈") : words.Text("derby_title", "破坏");
  if (screen->txtGameModeTrack) {
    // A race started without the track menu is titled with the loaded track's own name.
    const std::string& track = UtilityData::raceTrackName.empty() ? trackName : UtilityData::raceTrackName;
    screen->txtGameModeTrack->SetText(mode + " " + words.Text("results_race", "比赛") + "\n" + words.Name(track));
  }
  if (screen->txtPlace) screen->txtPlace->SetText(std::to_string(rank) + ".");
  if (screen->txtTime) screen->txtTime->SetText(playerStats ? playerStats->totalRaceTime : FormatTime(0.0f));
  if (screen->txtReward) screen->txtReward->SetText(std::to_string(reward));
  screen->SetTrophy(rank);
  if (screen->txtMoney) screen->txtMoney->SetTarget(coinsBefore, coins, 250.0f, false);
  // Shown after the texts, trophy and money are set. The ranking is then sized for totalRacers
  // before the standings are written into it.
  screen->entity().SetActive(true);
  if (screen->ranking) screen->ranking->Setup(totalRacers);
  ui->UpdateEndRaceStandings();
}

// ---- the time-trial ghost --------------------------------------------------------

void RaceManager::CreateGhostVehicle(engine::Entity& racer) {
  // There is one ghost at a time; the previous one is removed before the new copy is made.
  if (activeGhostCar) scene().Destroy(*activeGhostCar);
  engine::Entity* copy = engine::Clone(racer, core::Vec3(0.0f), core::IdentityQuat());
  if (copy == nullptr) return;
  copy->SetName("Ghost");
  // The copy would otherwise keep the racer's tag, and code that looks for the player by tag would
  // match the ghost as well.
  copy->SetTag("Untagged");
  if (auto* ghost = copy->GetComponent<GhostVehicle>()) {
    // The copied GhostVehicle is switched from recording to playback, and DisableRacerComponents
    // spares it so that it can keep running.
    ghost->record = false;
    ghost->play = true;
    ghost->SetEnabled(true);
  }
  activeGhostCar = engine::Ref<engine::Entity>(copy);
  ChangeLayer(*copy, "IgnoreCollision");
  ChangeMaterial(*copy);
  DisableRacerComponents(*copy);
}

void RaceManager::ChangeLayer(engine::Entity& racer, const std::string& layerName) {
  const int layer = scene().layers().NameToLayer(layerName);
  // An unknown layer name gives a negative number, and the car then keeps its layers.
  if (layer < 0) return;
  // The list holds the descendants without the car's root, so the root keeps its layer; its
  // colliders are removed in DisableRacerComponents.
  for (engine::Transform* t : DescendantsInOrder(racer.transform())) t->entity().SetLayer(layer);
}

void RaceManager::ChangeMaterial(engine::Entity& racer) {
  std::vector<engine::MeshRenderer*> renderers;
  // One list gathers the renderers of the root first and then those of every descendant.
  racer.GetComponents<engine::MeshRenderer>(renderers);
  for (engine::Transform* t : DescendantsInOrder(racer.transform()))
    t->entity().GetComponents<engine::MeshRenderer>(renderers);
  const std::string shader = ghostShader.empty() ? "Transparent/Diffuse" : ghostShader;
  for (engine::MeshRenderer* r : renderers) {
    for (auto& material : r->materials) {
      // The shared ghost material is used as it is, so ghostShader and ghostAlpha have no effect
      // on this path.
      if (useGhostMaterial && ghostMaterial) {
        material = ghostMaterial;
        continue;
      }
      if (!material) continue;
      // Each ghost gets its own copy so the player's car keeps its paint.
      auto ghost = std::make_shared<engine::Material>(*material);
      ghost->SetShader(shader);
      core::Color c = ghost->color();
      c.a = ghostAlpha;
      ghost->SetColor(c);
      material = engine::AssetRef<engine::Material>("", std::move(ghost));
    }
  }
}

void RaceManager::DisableRacerComponents(engine::Entity& racer) {
  if (auto* body = racer.GetComponent<engine::Rigidbody>()) {
    // Without gravity and with a kinematic body, physics forces no longer move the ghost.
    body->SetUseGravity(false);
    body->SetKinematic(true);
  }
  for (const auto& c : racer.components()) {
    if (!c->alive() || !c->type().script) continue;
    // Statistics and ProgressTracker stay on the ghost but switched off, GhostVehicle stays
    // active, and other scripts on the root are destroyed. Engine parts such as renderers are not
    // scripts and are passed over.
    if (auto* stats = dynamic_cast<Statistics*>(c.get())) {
      stats->SetEnabled(false);
    } else if (auto* tracker = dynamic_cast<ProgressTracker*>(c.get())) {
      tracker->SetEnabled(false);
    } else if (dynamic_cast<GhostVehicle*>(c.get()) == nullptr) {
      scene().Destroy(*c);
    }
  }
  for (engine::Transform* t : DescendantsInOrder(racer.transform())) {
    for (const auto& c : t->entity().components()) {
      if (c->alive() && c->type().script) {
        scene().Destroy(*c);
        break;
      }
    }
  }
  std::vector<engine::Transform*> all = DescendantsInOrder(racer.transform());
  // The root is added by hand because the descendant list does not contain it, and its colliders
  // and sounds must be handled as well.
  all.insert(all.begin(), &racer.transform());
  for (engine::Transform* t : all) {
    engine::Entity& e = t->entity();
    // The ghost must not touch anything, not even for the rest of this frame's steps: a
    // collider left on the root would still be hit.
    std::vector<engine::Collider*> colliders;
    e.GetComponents<engine::Collider>(colliders);
    for (auto* c : colliders) {
      c->SetEnabled(false);
      scene().Destroy(*c);
    }
    SilenceCarObject(e);
  }
}

}  // namespace game
