#pragma once
// The one controller of a race in the racing scene: reads the race choices, activates the
// track, puts the cars on the grid, counts down, releases the cars, keeps the HUD fresh and
// ends the race with the results, the coin reward and the replay capture.
//
// The standings rules (knockouts, elimination, respawns, the results refresh) are also
// operations of this class; they live in RaceManagerRules.cpp.
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Fields.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Singleton.h"
#include "mode/GameManagerBase.h"

namespace engine {
class AudioClip;
class AudioSource;
class Material;
}  // namespace engine

namespace game {

class Statistics;
class ProgressTracker;
class UIRacingMode;
class UIPause;
class UIGameOver;

class RaceManager : public GameManagerBase {
 public:
  enum class RaceType { Circuit = 0, LapKnockout = 1, SpeedTrap = 2, Checkpoints = 3, Elimination = 4, TimeTrial = 5 };

  // ---- scene settings ----
  RaceType _raceType = RaceType::Circuit;
  int totalLaps = 3;                          // laps to finish
  int totalRacers = 4;                        // cars on the grid, player included
  int playerStartRank = 4;                    // the player's grid slot, 1-based
  int countdownFrom = 3;                      // first number the countdown shows
  int currentCountdownTime = 0;               // countdown number in progress
  float raceDistance = 0.0f;                  // length of one lap of the route (m)
  float countdownDelay = 3.0f;                // seconds before the countdown starts
  float countdownTimer = 1.0f;                // seconds left until the next countdown step
  float initialCheckpointTime = 10.0f;        // starting clock of a checkpoints race (s)
  float eliminationTime = 20.0f;              // seconds between eliminations
  float eliminationCounter = 0.0f;            // seconds left until the next elimination
  float ghostAlpha = 0.3f;                    // opacity of the time-trial ghost (0..1)
  engine::Ref<engine::Entity> pathContainer;  // from the loaded track
  engine::Ref<engine::Entity> spawnpointContainer;
  engine::Ref<engine::Entity> checkpointContainer;
  engine::Ref<engine::Entity> timeTrialStartPoint;
  const engine::EntityTemplate* playerCar = nullptr;  // car template to spawn for the player
  engine::Ref<Statistics> playerStats;
  engine::Ref<ProgressTracker> playerPT;
  engine::Ref<engine::Entity> activeGhostCar;
  std::vector<engine::Ref<engine::Entity>> spawnpoints;  // grid slots in order
  std::vector<engine::Ref<Statistics>> eliminationList;  // racers still in an elimination race
  std::string playerName = "你";                         // name of the player's car object
  std::string trackName;                                 // the loaded track's own name
  std::string ghostShader;                           // shader of the ghost; empty falls back to "Transparent/Diffuse"
  engine::AssetRef<engine::Material> ghostMaterial;  // used when useGhostMaterial
  bool startCountdown = false;                       // countdown numbers are running
  bool showRaceInfoMessages = true;                  // knockout messages are shown
  bool forceWrongwayRespawn = false;                 // wrong-way driving also respawns
  bool raceStarted = false;                          // cars released
  bool raceCompleted = false;                        // the player's race has ended
  bool racePaused = false;                           // pause menu open
  bool raceKO = false;                               // the player was knocked out
  bool loadRacePreferences = false;                  // take the saved choices through the DataLoader
  bool enableGhostVehicle = true;                    // time-trial ghost on
  bool useGhostMaterial = false;                     // ghost uses ghostMaterial instead of a see-through shader
  engine::Ref<UIRacingMode> ui;
  engine::Ref<UIPause> uiP;
  engine::Ref<UIGameOver> uiGO;
  int knockedOutRacers = 0;  // racers knocked out so far
  int m = 0, s = 0, ms = 0;  // last minutes, seconds and hundredths formatted

  template <class V>
  void Visit(V& v) {
    v("_raceType", _raceType);
    v("totalLaps", totalLaps);
    v("totalRacers", totalRacers);
    v("countdownFrom", countdownFrom);
    v("countdownDelay", countdownDelay);
    v("initialCheckpointTime", initialCheckpointTime);
    v("eliminationTime", eliminationTime);
    v("ghostAlpha", ghostAlpha);
    v("playerName", playerName);
    v("ghostShader", ghostShader);
    v("ghostMaterial", ghostMaterial);
    v("showRaceInfoMessages", showRaceInfoMessages);
    v("forceWrongwayRespawn", forceWrongwayRespawn);
    v("loadRacePreferences", loadRacePreferences);
    v("enableGhostVehicle", enableGhostVehicle);
    v("useGhostMaterial", useGhostMaterial);
  }

  static RaceManager* I();

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnAfterFrame() override;
  void OnDestroy() override;

  // ---- race flow ----
  void InitializeRace();
  void ConfigureNodes();
  void SpawnRacers();
  engine::Routine Countdown(float delay);
  void StartRace();
  void UpdateUI();
  void PauseGame(bool pause) override;
  bool Paused() const override { return racePaused; }
  void HandPlayerToComputer(engine::Entity& player) override;
  std::span<const core::Vec3> CoursePoints() const override;
  void EndRace(int rank);
  static std::string FormatTime(float time);
  // Put after a knocked-out racer's name.
  static constexpr std::string_view kKnockedOutMark = "(淘汰)";
  // The same into an existing string: every racer's clocks are formatted every frame, and a
  // short text reuses the string's own storage.
  static void FormatTimeInto(float time, std::string& out);
  // Formats and remembers the parts in m, s and ms.
  std::string FormatTimeParts(float time);

  // ---- ghost ----
  void CreateGhostVehicle(engine::Entity& racer);
  void ChangeLayer(engine::Entity& racer, const std::string& layerName);
  void ChangeMaterial(engine::Entity& racer);
  void DisableRacerComponents(engine::Entity& racer);

  // ---- standings rules (RaceManagerRules.cpp) ----
  engine::Routine UpdateRaceStandings();
  void CalculateEliminationTime();
  void KnockoutRacer(engine::Entity& racer);
  // Knocks out the checkpoints racers whose clock has run out, from the back of the
  // standings: racers out at the same moment keep the standings' order among them.
  void KnockoutRacersOutOfTime();
  engine::Entity* LastPlaceCurrent();
  void AllOpponentsEliminated();
  void RespawnRacer(engine::Entity& racer, engine::Entity& node, float ignoreCollisionTime);
  engine::Routine Respawn(engine::Ref<engine::Entity> racer, engine::Ref<engine::Entity> node,
                          float ignoreCollisionTime);

 private:
  void SetRacerPreferences();
  engine::Entity* SpawnPlayer(engine::Transform& slot);
  engine::Entity* SpawnOpponent(int index, engine::Transform& slot);
  void PrepareSpawnedCar(engine::Entity& car);
  // The whole event is over once every racer has finished or is out, or long after the
  // player's end; the headless runner stops there.
  void CheckEventEnd();
  // The results screen copied under the HUD and filled in.
  void ShowResults(int rank, int reward, int coinsBefore, int coins);

  double playerEndTime_ = -1.0;  // scene time of EndRace
  double allDoneTime_ = -1.0;    // scene time when the last racer finished or went out
  bool eventEnded_ = false;
};

// Takes the race choices saved by the menus (a separate scene component).
class DataLoader : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}
  void LoadRacePreferences();
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::RaceManager::RaceType, {game::RaceManager::RaceType::Circuit, "Circuit"},
                    {game::RaceManager::RaceType::LapKnockout, "LapKnockout"},
                    {game::RaceManager::RaceType::SpeedTrap, "SpeedTrap"},
                    {game::RaceManager::RaceType::Checkpoints, "Checkpoints"},
                    {game::RaceManager::RaceType::Elimination, "Elimination"},
                    {game::RaceManager::RaceType::TimeTrial, "TimeTrial"});
