// The race controller: set-up per race type, the grid, the countdown, times and rewards.
#include "race/RaceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/Random.h"
#include "core/RunReport.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/Serialization.h"
#include "data/UtilityData.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/testing/TestWorld.h"
#include "platform/AudioManager.h"
#include "race/OpponentControl.h"
#include "race/RankManager.h"
#include "race/Spawnpoints.h"
#include "race/Statistics.h"
#include "race/TimeTrialConfig.h"
#include "race/TrackGenerator.h"
#include "race/UIRacingMode.h"
#include "replay/ReplayBase.h"
#include "support/RawConnection.h"
#include "support/TempStore.h"

namespace {

using game::RaceManager;
using RaceType = RaceManager::RaceType;

// The text is minutes:seconds:hundredths, cut off rather than rounded: 59.999 s stays 00:59:99 and
// does not roll over to 01:00:00. There is no hours field, so 6000 s widens the minutes to three
// digits.
TEST(RaceManager, FormatTime) {
  const std::pair<float, const char*> cases[] = {{0.0f, "00:00:00"},    {600.0f, "10:00:00"}, {59.999f, "00:59:99"},
                                                 {75.5f, "01:15:50"},   {5.25f, "00:05:25"},  {3599.0f, "59:59:00"},
                                                 {6000.0f, "100:00:00"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(RaceManager::FormatTime(t), text) << t;
}

// A racing scene with a small generated track, the shipped cars and a temporary store.
class RaceScene : public ::testing::Test {
 protected:
  // The catalogue, the settings and the random generator are global and outlive a test, so they
  // are set up afresh here. The fixed seed makes a test's random draws repeat from run to run.
  void SetUp() override {
    game::UtilityData::Reset();
    game::Cars::InitializeFromDefault();
    game::GameSettings::InitializeFromDefault();
    core::Random::Seed(7);
  }
  // Tests write static fields such as the difficulty; resetting them here keeps them out of the
  // tests that follow.
  void TearDown() override { game::UtilityData::Reset(); }

  // Builds the scene; `configure` runs before the controller is created.
  RaceManager& Build(RaceType type, int racers, int slots, int laps = 3) {
    game::TrackDescription d;
    d.name = "test oval";
    // Twelve points 30 degrees apart on an ellipse with half-axes of 90 m and 60 m: point 0 is
    // (90, 0, 0), point 3 about (0, 0, 60). Joined by straight lines they make a loop of roughly
    // 470 m.
    for (int i = 0; i < 12; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / 12.0f;
      d.points.push_back({{90.0f * std::cos(a), 0.0f, 60.0f * std::sin(a)}, 0.0f, 0.0f});
    }
    d.gridSlots = slots;
    d.trees = 0;
    engine::Scene& s = world.scene();
    s.BeginConstruction();
    auto& loader = world.Add<game::TrackLoader>("Tracks");
    loader.tracks.push_back(game::BuildTrack(s, d, 0));
    engine::Entity& race = world.Create("Race");
    race.AddComponent<game::ReplayBase>();
    race.AddComponent<game::RankManager>();
    auto& rm = race.AddComponent<RaceManager>();
    // The type and counts are set before construction ends, and the controller acts on them in the
    // first frame after Build. A test may therefore still change its fields between Build and the
    // first Advance.
    rm._raceType = type;
    rm.totalRacers = racers;
    rm.totalLaps = laps;
    s.EndConstruction();
    return rm;
  }

  testsupport::TempStore store;
  engine::TestWorld world;
};

// The values asked for, then the values the controller should hold after its first frame.
struct SetupCase {
  RaceType type;
  int racers, laps;
  int wantRacers, wantLaps;
};

// A lap knockout drops one car per lap, so its laps follow from its racers: 4 racers asked to do 9
// laps get 3, and a lone racer is raised to 2 with 1 lap. Checkpoints forces a single lap,
// elimination needs at least 2 racers, and a time trial cuts 6 racers to 1 but keeps its laps.
TEST_F(RaceScene, SetupPerRaceType) {
  const SetupCase cases[] = {
      {RaceType::Circuit, 4, 3, 4, 3},     {RaceType::LapKnockout, 1, 3, 2, 1}, {RaceType::LapKnockout, 4, 9, 4, 3},
      {RaceType::Checkpoints, 4, 5, 4, 1}, {RaceType::Elimination, 1, 3, 2, 3}, {RaceType::TimeTrial, 6, 3, 1, 3},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The cases share one world. Cars left from the case before would spoil the count of
    // Statistics below.
    world.scene().BeginLoad("next");
    RaceManager& rm = Build(c.type, c.racers, 8, c.laps);
    world.Advance(1);
    EXPECT_EQ(rm.totalRacers, c.wantRacers);
    EXPECT_EQ(rm.totalLaps, c.wantLaps);
    // Counts the cars really spawned, since the corrected number alone would not show that the
    // grid follows it.
    EXPECT_EQ(world.scene().FindAllOfType<game::Statistics>().size(), static_cast<size_t>(c.wantRacers));
    if (c.type == RaceType::Elimination) {
      EXPECT_FLOAT_EQ(rm.eliminationCounter, rm.eliminationTime);
    }
    // A lower bound under the loop's length of about 470 m, which shows that the route was
    // measured.
    EXPECT_GT(rm.raceDistance, 400.0f);
  }
}

// Six racers asked for on 4 slots must give 4 cars, the player and 3 opponents. The grid is drawn
// at random, so twelve seeds are tried rather than one.
TEST_F(RaceScene, GridShrinksToItsSlotsAndThePlayerNeverStartsLast) {
  for (int seed = 0; seed < 12; ++seed) {
    world.scene().BeginLoad("next");
    // Replaces the seed from SetUp, and must come before the first frame, which places the cars.
    core::Random::Seed(static_cast<std::uint64_t>(seed));
    RaceManager& rm = Build(RaceType::Circuit, 6, 4);
    world.Advance(1);
    EXPECT_EQ(rm.totalRacers, 4);
    EXPECT_GE(rm.playerStartRank, 1);
    // Ranks count from 1, so with 4 cars a limit of 3 leaves at least one car behind the player.
    EXPECT_LE(rm.playerStartRank, 3);
    ASSERT_TRUE(rm.playerCarTransform);
    EXPECT_TRUE(rm.playerCarTransform->CompareTag("Player"));
    EXPECT_EQ(rm.playerCarTransform->name(), rm.playerName);
    EXPECT_EQ(world.scene().FindAllWithTag("Opponent").size(), 3u);
    for (engine::Entity* opponent : world.scene().FindAllWithTag("Opponent")) {
      // Each computer driver goes at its catalogue row's speed.
      const auto& rows = game::Cars::I()->aiRacers;
      // An opponent carries its catalogue row's name, which is the link back to the speed it
      // should have.
      const auto row =
          std::find_if(rows.begin(), rows.end(), [&](const game::AIRacer& r) { return r.name == opponent->name(); });
      ASSERT_NE(row, rows.end()) << opponent->name();
      ASSERT_NE(opponent->GetComponent<game::OpponentControl>(), nullptr);
      EXPECT_FLOAT_EQ(opponent->GetComponent<game::OpponentControl>()->speedFactor, row->racingMaxSpeed);
    }
    ASSERT_NE(game::ReplayBase::I(), nullptr);
    EXPECT_EQ(game::ReplayBase::I()->cars.size(), 4u) << "every car is registered with the recorder";
  }
}

TEST_F(RaceScene, CountdownTextsAndTimesInTheReport) {
  std::ostringstream out;
  core::RunReport report(out);
  world.scene().BeginLoad("TracksRacing");
  RaceManager& rm = Build(RaceType::Circuit, 2, 4);
  // 400 frames of 0.02 s make 8 s, enough to pass the start at about 7.02 s.
  world.Advance(400, 0.02f);
  EXPECT_TRUE(rm.raceStarted);
  std::vector<std::pair<double, std::string>> countdown;
  std::istringstream lines(out.str());
  // The report holds one JSON object per line, so each line is parsed by itself.
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j["event"] == "countdown") countdown.emplace_back(j["t"].get<double>(), j["text"].get<std::string>());
  }
  ASSERT_EQ(countdown.size(), 4u) << out.str();
  // 4 s without a number, then one second apart; "go" one frame after the last second.
  EXPECT_NEAR(countdown[0].first, 4.0, 0.021);
  EXPECT_EQ(countdown[0].second, "3");
  EXPECT_NEAR(countdown[1].first, 5.0, 0.021);
  EXPECT_EQ(countdown[1].second, "2");
  EXPECT_NEAR(countdown[2].first, 6.0, 0.021);
  EXPECT_EQ(countdown[2].second, "1");
  EXPECT_NEAR(countdown[3].first, 7.02, 0.021);
  EXPECT_EQ(countdown[3].second, "出发!");
  EXPECT_NE(out.str().find("\"event\":\"start\""), std::string::npos);
}

// The countdown plays the scene audio manager's clips on the controller's own source, at
// 0.7 of the sound-effect factor as it is at each beep (the sound switch holds at once).
TEST_F(RaceScene, TheCountdownPlaysTheAudioManagersClipsAtItsSoundFactor) {
  auto clip = [](const char* name) {
    // 4410 samples at 44100 Hz last 0.1 s, so a clip is still sounding 0.05 s after its beep.
    const std::vector<float> samples(4410, 0.1f);
    return engine::AssetRef<engine::AudioClip>(name, engine::AudioClip::FromSamples(name, 44100, 1, samples));
  };
  auto& audio = world.Add<game::AudioManager>("Audio");
  audio.countdownAudioBeep = clip("Beep");
  audio.countdownAudioStart = clip("Go");
  RaceManager& rm = Build(RaceType::Circuit, 2, 4);
  // Stops just after the beep at 4 s, while the short clip still plays; the later steps end at
  // 5.05 s and 7.05 s for the same reason.
  world.AdvanceSeconds(4.05);  // "3"
  engine::Transform* holder = rm.transform().Find("Countdown Audio");
  ASSERT_NE(holder, nullptr);
  auto* source = holder->entity().GetComponent<engine::AudioSource>();
  EXPECT_EQ(source->clipPath(), "Beep");
  EXPECT_FLOAT_EQ(source->volume, 0.7f);
  EXPECT_TRUE(source->isPlaying());
  // Changed between two beeps: the "2" must come out at 0.7 x 0 = 0, which a volume fixed at
  // set-up would miss.
  audio.volumeMulSounds = 0.0f;
  world.AdvanceSeconds(1.0);  // "2"
  EXPECT_FLOAT_EQ(source->volume, 0.0f);
  audio.volumeMulSounds = 1.0f;
  world.AdvanceSeconds(2.0);  // "出发!"
  EXPECT_EQ(source->clipPath(), "Go");
  EXPECT_FLOAT_EQ(source->volume, 0.7f);
}

TEST_F(RaceScene, TimeTrialHasOneCarAtItsStartAndNoCountdownOrReplay) {
  std::ostringstream out;
  core::RunReport report(out);
  world.scene().BeginLoad("TracksRacing");
  RaceManager& rm = Build(RaceType::TimeTrial, 4, 8);
  // 6 s is well past the 4 s at which a circuit race would show its first number.
  world.Advance(300, 0.02f);
  const auto cars = world.scene().FindAllOfType<game::Statistics>();
  ASSERT_EQ(cars.size(), 1u);
  ASSERT_TRUE(rm.timeTrialStartPoint);
  EXPECT_TRUE(cars[0]->entity().GetComponent<game::TimeTrialConfig>() != nullptr);
  EXPECT_TRUE(rm.playerCarTransform);
  EXPECT_EQ(out.str().find("\"countdown\""), std::string::npos);
  // The controller may have no ui here, and then there is no text to check.
  EXPECT_TRUE(rm.ui ? rm.ui->txtCountdown.empty() : true);
  EXPECT_FALSE(game::ReplayBase::I()->capture);
}

// Rewards are whole coins with the fraction dropped: 150.9 pays 150. Fourth place has no entry
// among the three rewards and pays nothing. Each call pays on top of the last, so the balance goes
// 1000, 1150, 1230.
TEST_F(RaceScene, EndRacePaysThePlaceReward) {
  RaceManager& rm = Build(RaceType::Circuit, 2, 4);
  world.Advance(1);
  auto* settings = game::GameSettings::I();
  ASSERT_NE(settings, nullptr);
  settings->difficulties[0].rewards = {150.9f, 80.0f, 20.0f};
  game::UtilityData::difficulty = 0;
  game::Serialization::SetCoins(1000);
  rm.EndRace(4);
  EXPECT_EQ(game::Serialization::GetCoins(), 1000);
  rm.EndRace(1);
  EXPECT_EQ(game::Serialization::GetCoins(), 1150);
  rm.EndRace(2);
  EXPECT_EQ(game::Serialization::GetCoins(), 1230);
  EXPECT_TRUE(rm.raceCompleted);
  EXPECT_TRUE(rm.gameOver);
}

// Another program holds the saves while the race ends: the reward is not saved (said in
// the log), the race ends as usual, and the report gives the balance that is saved.
TEST_F(RaceScene, EndRaceWithTheStoreLockedEndsTheRaceAndKeepsTheBalance) {
  RaceManager& rm = Build(RaceType::Circuit, 2, 4);
  world.Advance(1);
  game::GameSettings::I()->difficulties[0].rewards = {150.0f, 80.0f, 20.0f};
  game::UtilityData::difficulty = 0;
  ASSERT_TRUE(game::Serialization::SetCoins(1000));
  // A second connection to the same file that gives up after 50 ms, so the blocked save fails
  // quickly.
  auto impatient = engine::SavedSettings::Open(store.File(), {.busyTimeoutMs = 50});
  ASSERT_TRUE(impatient);
  // The current store is held as a plain pointer to a local object, so the fixture's own store is
  // put back at the end of the test.
  engine::SavedSettings::SetCurrent(impatient.get());
  testsupport::RawConnection other(store.File());
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Others can still
  // read, which lets the report give the saved balance.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);

  std::ostringstream out;
  core::RunReport report(out);
  rm.EndRace(1);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "Saved settings: \"Coins\" was not saved to \"" +
                                                              store.File().string() +
                                                              "\": it is locked by another program (waited 50 ms)"));
  EXPECT_NE(out.str().find("\"event\":\"player_end\""), std::string::npos);
  EXPECT_NE(out.str().find("\"coins\":1000"), std::string::npos) << out.str();
  EXPECT_TRUE(rm.gameOver);
  // Nothing was written in this transaction; committing it just frees the lock, and the balance
  // must still be 1000.
  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  EXPECT_EQ(game::Serialization::GetCoins(), 1000);
  rm.EndRace(1);
  EXPECT_EQ(game::Serialization::GetCoins(), 1150) << "the next reward is paid once the lock is gone";
  engine::SavedSettings::SetCurrent(&*store);
}

TEST_F(RaceScene, MissingPlayerCarStopsTheRaceWithItsError) {
  RaceManager& rm = Build(RaceType::Circuit, 4, 8);
  // Taken away before the first frame, where the controller looks for it. No opponents may be
  // spawned either, so the scene must stay without any Statistics.
  rm.playerCar = nullptr;
  world.Advance(300, 0.02f);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "请添加玩家车辆！"));
  EXPECT_FALSE(rm.raceStarted);
  EXPECT_TRUE(world.scene().FindAllOfType<game::Statistics>().empty());
}

TEST_F(RaceScene, PausingOnlyWhileRacing) {
  RaceManager& rm = Build(RaceType::Circuit, 2, 4);
  // 1 s in, during the silent part of the countdown.
  world.Advance(50, 0.02f);
  rm.PauseGame(true);
  EXPECT_FALSE(rm.racePaused) << "back during the countdown does nothing";
  EXPECT_EQ(world.scene().clock().timeScale, 1.0f);
  // Brings the total to 370 frames, or 7.4 s, just past the start at about 7.02 s.
  world.Advance(320, 0.02f);
  ASSERT_TRUE(rm.raceStarted);
  rm.PauseGame(true);
  EXPECT_TRUE(rm.racePaused);
  // Pausing works through the scene clock: a time scale of 0 stops game time, and resuming must
  // bring back exactly 1.
  EXPECT_EQ(world.scene().clock().timeScale, 0.0f);
  rm.PauseGame(false);
  EXPECT_EQ(world.scene().clock().timeScale, 1.0f);
}

}  // namespace
