/*
 * Runs one derby from spawning to result. Setup fills activeCars and sizes the standings to match,
 * then starts the countdown routine, which releases the cars and sets playing. From then on
 * DestroyedCar drives the mode: each wreck leaves activeCars and takes the worst free place, and
 * the player's wreck or the last remaining car leads to GameOver, which pays the reward and shows
 * the screen. The opponents may fight on after that, so later wrecks still fill places until
 * CheckEventEnd reports the end. The playing, countdown and gameOver flags decide which of these
 * steps may run.
 */
#include "demolition/GameManager.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "camera/PlayerCameraManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/Serialization.h"
#include "data/UtilityData.h"
#include "demolition/CarAI.h"
#include "demolition/UIDemolitionMode.h"
#include "demolition/UIDemolitionSettings.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "menu/UIGameOver.h"
#include "menu/UIMessageFeed.h"
#include "menu/UIPause.h"
#include "menu/UITextCounter.h"
#include "mode/UIRanking.h"
#include "platform/AudioManager.h"
#include "platform/LocalizationManager.h"
#include "race/Spawnpoints.h"
#include "race/TrackLoader.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

VAROKETT_COMPONENT(GameManager);

namespace {

constexpr const char* kRunning = "Running";
constexpr const char* kWreckedStatus = "Wrecked";
// Race-only parts of a catalogue car that a derby has no use for.
constexpr const char* kRaceOnly[] = {"WaypointArrow", "ProgressTracker", "Statistics"};

std::array<engine::Entity*, 4> WheelsOf(const Mox_CarControllerV3& c) {
  return {c.FrontLeftWheelTransform.get(), c.FrontRightWheelTransform.get(), c.RearLeftWheelTransform.get(),
          c.RearRightWheelTransform.get()};
}

std::string CarNameOf(const engine::Entity& car) {
  const auto* info = car.GetComponent<CarInfo>();
  return info != nullptr ? info->carName : std::string();
}

// Gives an empty list for an empty container, so an arena without spawn points reaches Setup's
// check instead of failing here.
std::vector<engine::Ref<engine::Entity>> ChildrenOf(const engine::Ref<engine::Entity>& container) {
  std::vector<engine::Ref<engine::Entity>> out;
  if (!container) return out;
  for (engine::Transform* t : DescendantsInOrder(container->transform())) out.emplace_back(t->entity());
  return out;
}

// Fisher-Yates with the shared generator: the same seed, the same starting places.
template <class T>
void Shuffle(std::vector<T>& items) {
  for (size_t i = items.size(); i > 1; --i) {
    // The draw must exclude its upper bound: with four items the first pass has i = 4 and may pick
    // only 0 to 3, since 4 would lie past the end.
    const auto j = static_cast<size_t>(core::Random::Range(0, static_cast<int>(i)));
    std::swap(items[i - 1], items[j]);
  }
}

}  // namespace

// The active mode may be of another kind, so callers must expect null outside a derby.
GameManager* GameManager::I() {
  GameManagerBase* mode = GameManagerBase::I();
  return mode != nullptr ? engine::detail::CastComponent<GameManager>(mode) : nullptr;
}

// ---- set-up --------------------------------------------------------------------

void GameManager::OnBegin() { Setup(); }

// Spawns the player first and the opponents after, each on its own shuffled spawn point. The early
// returns come before StartSequence is started, so a scene without a player car or a usable arena
// never counts down.
void GameManager::Setup() {
  ui = engine::Ref<UIDemolitionMode>(UIDemolitionMode::I());
  ReplayCaptureInit();
  if (TrackLoader* arenas = TrackLoader::I()) {
    const Track arena = arenas->LoadTrack(UtilityData::demoTrack);
    waypoints = ChildrenOf(arena.pathContainer);
    spawnpoints = ChildrenOf(arena.spawnpointContainer);
    if (UtilityData::demoTrackName.empty()) UtilityData::demoTrackName = arena.name;
  }
  Shuffle(spawnpoints);
  // The camera rig's route arrow has no route to show in an arena.
  if (engine::Entity* arrow = scene().Find("WaypointArrow")) arrow->SetActive(false);
  if (Cars* cars = Cars::I()) playerCar = cars->GetPlayerCar(Cars::GetSelectedCarID());
  playerName = Serialization::GetString("PlayerName", "你");
  if (playerCar == nullptr) {
    core::Log::Error("请添加玩家车辆！");
    scene().DeclareUnusable("the car catalogue has no car for the player");
    return;
  }
  // This must come before the first point is dereferenced and before one is subtracted from the
  // count for the opponents' room.
  if (spawnpoints.empty() || !spawnpoints.front()) {
    scene().DeclareUnusable("there is no usable arena for a derby");
    return;
  }
  if (engine::Entity* player = SpawnPlayer(spawnpoints.front()->transform())) AddCar(*player);
  const int opponents = UIDemolitionSettings::Chosen().opponents;
  // One point is the player's. With 8 points and 10 chosen opponents room is 7, so the log speaks
  // of 8 points for 11 cars and 7 opponents start.
  const int room = static_cast<int>(spawnpoints.size()) - 1;
  if (opponents > room) {
    // Cars put on the same spot would explode apart: the field is what the arena holds.
    core::Log::Error("The arena has " + std::to_string(room + 1) + " spawn points for " +
                     std::to_string(opponents + 1) + " cars; " + std::to_string(room) + " opponents start");
  }
  for (int k = 0; k < std::min(opponents, room); ++k) {
    const auto& slot = spawnpoints[static_cast<size_t>(k + 1)];
    if (!slot) continue;
    if (engine::Entity* car = SpawnOpponent(k, slot->transform())) AddCar(*car);
  }
  for (const auto& car : activeCars) {
    if (car) PrepareCar(*car);
  }
  // Sized by the cars that really spawned, not by the number chosen. A place nobody can fill would
  // keep the standings undecided, and CheckEventEnd would have to wait out its time limit.
  places.assign(activeCars.size(), Rank{});
  placeTimes_.assign(activeCars.size(), 0.0f);
  playerSurvived = true;
  SetCarsLeft();
  StartRoutine("StartSequence", StartSequence());
}

engine::Entity* GameManager::SpawnPlayer(engine::Transform& at) {
  engine::Entity* car = engine::Clone(*playerCar, at.position(), at.rotation());
  if (car == nullptr) return nullptr;
  CheckDrivable(*car);
  car->SetTag("Player");
  carPlayer = engine::Ref<CarPlayer>(car->GetComponent<CarPlayer>());
  playerCarTransform = engine::Ref<engine::Entity>(car);
  if (MobileControls* hud = MobileControls::I()) hud->Setup(car->GetComponent<Mox_CarControllerV3>());
  if (auto* info = car->GetComponent<CarInfo>()) info->ApplyCustomization();
  if (PlayerCameraManager* cameras = PlayerCameraManager::I()) cameras->SetPlayerCar(*car);
  // The standings rely on this name: a wrecked player is entered under playerName but a surviving
  // one under the car's own name, and GetPlayerRank looks for playerName in both cases.
  car->SetName(playerName);
  return car;
}

// Returns null when the catalogue or the racer's car is missing. Setup then leaves that spawn
// point empty and the derby starts with fewer cars.
engine::Entity* GameManager::SpawnOpponent(int index, engine::Transform& at) {
  Cars* cars = Cars::I();
  if (cars == nullptr) return nullptr;
  const AIRacer racer = cars->GetAIRacer(index);
  const engine::EntityTemplate* tmpl = cars->GetCar(racer.carID);
  if (tmpl == nullptr) return nullptr;
  engine::Entity* car = engine::Clone(*tmpl, at.position(), at.rotation());
  if (car == nullptr) return nullptr;
  StripPlayerParts(*car);
  car->AddComponent<CarAI>();
  car->SetTag("Opponent");
  if (auto* info = car->GetComponent<CarInfo>()) info->SetupAI(racer);
  return car;
}

void GameManager::PrepareCar(engine::Entity& car) {
  // Gathered first and destroyed afterwards, so the car's component list is not changed while it
  // is being walked.
  std::vector<engine::Component*> raceOnly;
  for (const auto& c : car.components()) {
    for (const char* name : kRaceOnly) {
      if (c->alive() && c->type().name == name) raceOnly.push_back(c.get());
    }
  }
  for (engine::Component* c : raceOnly) scene().DestroyNow(*c);
  // The car may settle on its springs but not roll off its spot before the start.
  if (auto* body = car.GetComponent<engine::Rigidbody>()) {
    // Height stays free for the springs. StartSequence lifts the freeze by setting the constraints
    // to 0.
    body->SetConstraints(engine::kFreezePositionX | engine::kFreezePositionZ);
  }
  if (auto* controller = car.GetComponent<Mox_CarControllerV3>()) ReplayAddRacer(car, WheelsOf(*controller));
}

void GameManager::SetCarsLeft() {
  if (ui) ui->txtCarsLeft = kCarsLeft + std::to_string(activeCars.size());
}

// ---- the start -----------------------------------------------------------------

engine::Routine GameManager::StartSequence() {
  countdown = true;
  if (ui) {
    ui->SetPauseInteractable(false);
    ui->ShowCountdownText(false);
  }
  // The fade lasts one second of scene time: alpha falls from 1 towards 0 as the frame times add
  // up.
  for (float e = 0.0f; e < 1.0f; e += clock().deltaTime) {
    if (ui) ui->SetCountdownImageAlpha(1.0f - e);
    co_await engine::NextFrame();
  }
  if (ui) ui->ShowCountdownText(true);
  co_await engine::RealSeconds(0.5);
  for (const char* number : {"3", "2", "1"}) {
    if (ui) ui->txtCountdown = number;
    PlayCountdownSound(AudioManager::CountdownBeep(), AudioManager::CountdownVolume());
    core::Report("countdown", {{"text", number}});
    // The replay starts with the last number, about 1.5 seconds before the cars are released: one
    // second of "1" and half a second of the start text.
    if (number[0] == '1') ReplayCaptureStart();
    co_await engine::RealSeconds(1.0);
  }
  if (ui) ui->txtCountdown = "启动!";
  PlayCountdownSound(AudioManager::CountdownStart(), AudioManager::CountdownVolume());
  core::Report("countdown", {{"text", "启动!"}});
  // Pausing stays blocked for the next half second all the same, because PauseGame also needs
  // playing, which is set only after the wait.
  countdown = false;
  co_await engine::RealSeconds(0.5);
  if (ui) {
    ui->HideCountdownImage();
    ui->SetPauseInteractable(true);
  }
  scene().SetTimeScale(1.0f);
  playing = true;
  // EventTime counts from here, so the countdown is not part of any racer's time.
  startTime_ = clock().timeSinceLoad;
  for (const auto& car : activeCars) {
    if (!car) continue;
    if (auto* controller = car->GetComponent<Mox_CarControllerV3>()) controller->canControl = true;
    if (auto* body = car->GetComponent<engine::Rigidbody>()) body->SetConstraints(0);
  }
  core::Report("start", {{"arena", UtilityData::demoTrack}, {"racers", activeCars.size()}});
}

// A negative start time means the cars have not been released yet, and the result is then 0.
float GameManager::EventTime() const {
  return startTime_ < 0.0 ? 0.0f : static_cast<float>(clock().timeSinceLoad - startTime_);
}

// ---- every frame ---------------------------------------------------------------

void GameManager::OnFrame() {
  // The back key only ever pauses; it always passes true, so pressing it again does not resume.
  if (auto* input = scene().GetSystem<engine::Input>(); input != nullptr && input->backPressed()) PauseGame(true);
  CheckEventEnd();
}

// The controls are switched off rather than removed because EndGame reaches the player's car
// controller through that component. The check keeps a second call from adding another driver.
void GameManager::HandPlayerToComputer(engine::Entity& player) {
  if (auto* controls = player.GetComponent<CarPlayer>()) controls->SetEnabled(false);
  if (player.GetComponent<CarAI>() == nullptr) player.AddComponent<CarAI>();
}

void GameManager::PauseGame(bool pause) {
  // The menu is built once, on the first request, even if that request is then refused because the
  // derby is not running.
  if (!uiP && ui && ui->menuPaused) uiP = engine::Ref<UIPause>(UIPause::Setup(ui->menuPaused.get(), ui->transform()));
  if (!playing || countdown) return;
  if (ui) ui->SetPauseInteractable(!pause);
  scene().SetTimeScale(pause ? 0.0f : 1.0f);
  paused_ = pause;
  if (uiP) uiP->entity().SetActive(pause);
}

// ---- wrecks and standings ------------------------------------------------------

void GameManager::RemoveCar(engine::Entity& car) {
  // Emptied references go too, so the size of activeCars can be trusted as the number of cars left
  // when DestroyedCar tests it for 1.
  std::erase_if(activeCars, [&](const engine::Ref<engine::Entity>& c) { return c.get() == &car || !c; });
}

void GameManager::AddCar(engine::Entity& car) { activeCars.emplace_back(car); }

// The order matters: the wreck leaves the list and takes its place before the survivor is looked
// for. With three cars the first wreck becomes third, the next second, and the remaining car is
// entered at once as first. Only then can GetPlayerRank find the player.
void GameManager::DestroyedCar(engine::Entity& car, bool isPlayer) {
  if (playerSurvived) playerSurvived = !isPlayer;
  RemoveCar(car);
  if (UIMessageFeed* feed = UIMessageFeed::I())
    feed->AddMessage((isPlayer ? std::string("你") : car.name()) + kWrecked);
  AddPlayerToRanking(isPlayer ? playerName : car.name(), false, false, CarNameOf(car));
  if (activeCars.size() == 1 && activeCars.front()) {
    const engine::Entity& last = *activeCars.front();
    AddPlayerToRanking(last.name(), false, true, CarNameOf(last));
  }
  // A player's wreck ends the player's game however many cars remain. When opponents finish the
  // fight later, playing is already false and no second game over follows.
  if (isPlayer || (activeCars.size() == 1 && playing)) GameOver(GetPlayerRank());
  SetCarsLeft();
}

void GameManager::AddPlayerToRanking(const std::string& s, bool isPlayer, bool lastCar, const std::string& carName) {
  (void)isPlayer;
  // Searches from the back for a free place, marked by an empty name, so earlier wrecks rank
  // worse. When all places are taken nothing is recorded.
  for (size_t i = places.size(); i-- > 0;) {
    if (!places[i].name.empty()) continue;
    places[i] = {s, carName};
    placeTimes_.resize(places.size(), 0.0f);
    placeTimes_[i] = EventTime();
    // Before the game-over screen exists the place is only stored, and ShowGameOver fills the rows
    // from it. Later entries must update their row here.
    if (uiGO && uiGO->ranking && i < uiGO->ranking->ranks.size()) {
      if (UIRankingRank* row = uiGO->ranking->ranks[i].get())
        row->Fill(LocalizationManager::GetInstance().Name(s), LocalizationManager::GetInstance().Name(carName),
                  lastCar ? kRunning : kWreckedStatus, false);
    }
    // Once the game-over screen is up, the standings are told as they fill.
    if (gameOver) ReportStandings();
    return;
  }
}

// Places count from 1; 0 means the player has no entry yet, for which Reward pays nothing.
int GameManager::GetPlayerRank() const {
  for (size_t i = places.size(); i-- > 0;) {
    if (places[i].name == playerName) return static_cast<int>(i) + 1;
  }
  return 0;
}

int GameManager::Reward(int rank) {
  const core::Vec3 rewards = UIDemolitionSettings::Chosen().rewards;
  switch (rank) {
    // The cast drops any fraction, so a reward of 250.9 pays 250.
    case 1: return static_cast<int>(rewards.x);
    case 2: return static_cast<int>(rewards.y);
    case 3: return static_cast<int>(rewards.z);
    default: return 0;
  }
}

void GameManager::GameOver(int rank) {
  if (!playing) return;
  EndGame();
  const int reward = Reward(rank);
  // One update: another game on the same saves cannot pay between the read and the write.
  // When it could not be saved (logged), the screen shows the balance that is saved.
  const std::optional<int> paid = Serialization::AddCoins(reward);
  const int coins = paid ? *paid : Serialization::GetCoins();
  // With a reward of 300 and a new balance of 1500 the counter runs from 1200 to 1500. After a
  // failed save both values are equal and it stays put.
  const int coinsBefore = paid ? coins - reward : coins;
  core::Report("player_end", {{"place", rank}, {"reward", reward}, {"coins", coins}, {"time", EventTime()}});
  ShowGameOver(rank, reward, coinsBefore, coins);
  ReportStandings();
}

void GameManager::EndGame() {
  playing = false;
  gameOver = true;
  // CheckEventEnd measures the remaining opponents' time to fight on from this moment.
  playerEndTime_ = clock().timeSinceLoad;
  if (CarPlayer* player = carPlayer.get()) {
    if (auto* controller = player->GetComponent<Mox_CarControllerV3>()) controller->canControl = false;
  }
  if (ui && ui->menuIngame) ui->menuIngame->SetActive(false);
  if (MobileControls* hud = MobileControls::I()) hud->Disable();
  if (PlayerCameraManager* cameras = PlayerCameraManager::I(); cameras != nullptr && playerCarTransform)
    cameras->SetGameOverCamera(playerCarTransform->transform());
  ReplayCaptureEnd();
}

void GameManager::ShowGameOver(int rank, int reward, int coinsBefore, int coins) {
  // Without a menu the derby still ends normally: uiGO stays empty and later places are recorded
  // without rows.
  if (!ui || !ui->menuGameOver) return;
  UIGameOver* screen = UIGameOver::Setup(ui->menuGameOver.get(), ui->transform());
  if (screen == nullptr) return;
  uiGO = engine::Ref<UIGameOver>(screen);
  ui->menuGameOver = engine::Ref<engine::Entity>(screen->entity());
  screen->entity().SetActive(true);
  if (screen->txtGameModeTrack) {
    const LocalizationManager& words = LocalizationManager::GetInstance();
    screen->txtGameModeTrack->SetText(words.Text("derby_title", "破坏") + "\n" +
                                      words.Name(UtilityData::demoTrackName));
  }
  if (screen->txtPlace) screen->txtPlace->SetText(std::to_string(rank) + ".");
  if (screen->txtReward) screen->txtReward->SetText(std::to_string(reward));
  screen->SetTrophy(rank);
  if (screen->txtMoney) screen->txtMoney->SetTarget(coinsBefore, coins, 250.0f, false);
  if (!screen->ranking) return;
  screen->ranking->Setup(static_cast<int>(places.size()));
  for (size_t i = 0; i < places.size() && i < screen->ranking->ranks.size(); ++i) {
    UIRankingRank* row = screen->ranking->ranks[i].get();
    if (row == nullptr) continue;
    const Rank& p = places[i];
    const bool filled = !p.name.empty();
    // Places fill from the back, so with two or more cars a filled first place belongs to the car
    // still running.
    const char* status = !filled ? "-" : i == 0 ? kRunning : kWreckedStatus;
    // The player's row is highlighted. Comparing as int matters for rank 0, where rank - 1 is -1
    // and matches no row.
    row->Fill(filled ? p.name : "-", filled ? p.car : "", status, static_cast<int>(i) == rank - 1);
  }
}

// Free places are skipped but numbering follows the index, so a report made early may begin at
// place 3, for example.
void GameManager::ReportStandings() const {
  nlohmann::json racers = nlohmann::json::array();
  for (size_t i = 0; i < places.size(); ++i) {
    if (places[i].name.empty()) continue;
    const float time = i < placeTimes_.size() ? placeTimes_[i] : 0.0f;
    racers.push_back({{"name", places[i].name}, {"place", i + 1}, {"laps", 0}, {"time", time}});
  }
  core::Report("standings", {{"racers", racers}});
}

void GameManager::CheckEventEnd() {
  if (!gameOver || eventEnded_) return;
  // The event ends as soon as every place has a name; otherwise it waits until kFightOnSeconds
  // have passed since the player's end. eventEnded_ keeps the report from being sent twice.
  const bool decided = std::none_of(places.begin(), places.end(), [](const Rank& r) { return r.name.empty(); });
  if (!decided && clock().timeSinceLoad - playerEndTime_ < kFightOnSeconds) return;
  eventEnded_ = true;
  core::ReportEventEnded();
}

}  // namespace game
