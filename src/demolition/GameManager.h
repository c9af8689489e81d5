#pragma once
// The one controller of a demolition derby: loads the chosen arena, puts the player's car
// and the computer cars on its shuffled spawn points, counts down, lets every car loose,
// records each wrecked car, fills the standings from the last place upwards, ends the
// player's event when his car is wrecked or is the last one running, pays the place reward
// into the saved coins and shows the game-over screen. The arena runs on under the
// game-over camera until one car is left. It also owns pausing in this scene.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Fields.h"
#include "engine/scene/Routine.h"
#include "mode/GameManagerBase.h"

namespace game {

class CarPlayer;
class UIDemolitionMode;
class UIPause;
class UIGameOver;

class GameManager : public GameManagerBase {
 public:
  // A place in the standings; `name` is empty while the place is not yet decided.
  struct Rank {
    std::string name;  // the driver's name
    std::string car;   // the car's display name
  };

  static constexpr const char* kCarsLeft = "剩余车辆: ";
  static constexpr const char* kWrecked = " 已被摧毁!";
  // After the player's end the others fight on at most this long before a headless run
  // stops with the places it has (s).
  static constexpr double kFightOnSeconds = 240.0;

  const engine::EntityTemplate* playerCar = nullptr;     // the player's car from the catalogue
  engine::Ref<CarPlayer> carPlayer;                      // its driver once spawned
  std::vector<engine::Ref<engine::Entity>> spawnpoints;  // the arena's, shuffled
  std::vector<engine::Ref<engine::Entity>> activeCars;   // cars still running
  std::vector<engine::Ref<engine::Entity>> waypoints;    // the arena's roaming points
  engine::Ref<UIDemolitionMode> ui;
  std::vector<Rank> places;  // index 0 is first place
  bool playerSurvived = true;
  bool countdown = false;  // the start countdown runs
  std::string playerName = "你";
  engine::Ref<UIPause> uiP;
  engine::Ref<UIGameOver> uiGO;

  template <class V>
  void Visit(V&) {}

  static GameManager* I();

  void OnBegin() override;
  void OnFrame() override;

  // The set-up: arena, cars, standings, then the start sequence.
  void Setup();
  engine::Routine StartSequence();

  void PauseGame(bool pause) override;
  bool Paused() const override { return paused_; }
  // The derby driver takes the car; the controls stay on it, switched off, so the car is
  // still the player's when it is wrecked.
  void HandPlayerToComputer(engine::Entity& player) override;
  void DestroyedCar(engine::Entity& car, bool isPlayer) override;
  void RemoveCar(engine::Entity& car);
  void AddCar(engine::Entity& car);
  void AddPlayerToRanking(const std::string& s, bool isPlayer, bool lastCar, const std::string& carName);
  // The player's place (1-based) from the standings; 0 while he has none.
  int GetPlayerRank() const;
  void GameOver(int rank);
  void EndGame();

  // The coins place `rank` pays at the chosen difficulty: its reward truncated, 0 outside 1-3.
  static int Reward(int rank);
  // Seconds since the cars were released, or 0 before.
  float EventTime() const;

 private:
  engine::Entity* SpawnPlayer(engine::Transform& at);
  engine::Entity* SpawnOpponent(int index, engine::Transform& at);
  void PrepareCar(engine::Entity& car);
  void SetCarsLeft();
  void ShowGameOver(int rank, int reward, int coinsBefore, int coins);
  void ReportStandings() const;
  // The whole derby is over once one car is left, or long after the player's end; the
  // headless runner stops there.
  void CheckEventEnd();

  std::vector<float> placeTimes_;  // event time each place was decided
  double startTime_ = -1.0;        // scene time of the release
  double playerEndTime_ = -1.0;    // scene time of the player's end
  bool paused_ = false;
  bool eventEnded_ = false;
};

}  // namespace game
