/*
 * Runs the car catalogue against a small one written to temporary assets, then against the data
 * the game ships. The fixture writes three car templates and the catalogue, loads them through
 * Cars::InitializeFromDefault and lets them go through Cars::OnQuit, so its tests begin with a
 * freshly loaded Cars. Locks and the selected car pass through the saved settings in the temporary
 * store, and the errors of failed lookups are read back from the test world's log. The last test
 * has no fixture: it empties the resource cache and loads the real assets itself.
 */
#include "data/Cars.h"

#include <gtest/gtest.h>

#include <set>

#include "data/GameSettings.h"
#include "engine/data/Reflection.h"
#include "engine/testing/TestWorld.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"
#include "vehicle/CarInfo.h"

namespace game {
namespace {

// The saveID goes in twice, in the name and in the CarInfo: CarTemplate(7) gives "Car7" with
// saveID 7.
std::string CarTemplate(int saveID) {
  return R"({"name": "Car)" + std::to_string(saveID) + R"(", "components": [{"type": "CarInfo", "saveID": )" +
         std::to_string(saveID) + "}]}";
}

// A catalogue of three cars (saveIDs 3, 7, 9) and two opponent rows.
class CarsTest : public ::testing::Test {
 protected:
  CarsTest() {
    // Written before the catalogue is loaded below, because its entries refer to these templates
    // by path.
    for (int id : {3, 7, 9}) assets.Write("Templates/Cars/Car" + std::to_string(id) + ".json", CarTemplate(id));
    assets.Write("DataAssets/Cars.json", R"({
      "playerCars": [{"template": "Cars/Car3"}, {"template": "Cars/Car7"}, {"template": "Cars/Car9"}],
      "aiRacers": [{"name": "Lin", "carID": 7, "carDigit1": 1, "carDigit2": 2, "carDigit3": 3, "racingMaxSpeed": 0.9},
                   {"name": "Zhao", "carID": 9, "indexWheels": 2}]})");
    Cars::InitializeFromDefault();
  }
  ~CarsTest() override { Cars::OnQuit(); }

  // -100 stands for a null template, a value no car here uses, so a failed lookup cannot pass for
  // a real car.
  int SaveIDOf(const engine::EntityTemplate* t) { return t != nullptr ? t->GetComponent<CarInfo>()->saveID : -100; }

  // The fixture's destructor body runs before these members go, so Cars::OnQuit still finds the
  // assets, store and world in place.
  testsupport::TempAssets assets;
  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(CarsTest, LockedUntilBoughtExceptTheTwoFreeCars) {
  struct Case {
    int saveID;
    int saved;  // -1: no key
    bool locked;
  };
  // Cars 0 and 11 stay open even with a saved 0. Car 5 needs a saved value above 0, and 2 serves
  // as well as 1.
  const Case cases[] = {{0, -1, false}, {0, 0, false}, {11, -1, false}, {11, 0, false},
                        {5, -1, true},  {5, 0, true},  {5, 1, false},   {5, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "saveID " << c.saveID << " saved " << c.saved);
    // Cleared each round, so that -1 really means an absent key and not one left by the row
    // before.
    store->DeleteAll();
    if (c.saved >= 0) store->SetInt("CarLocked" + std::to_string(c.saveID), c.saved);
    EXPECT_EQ(Cars::CarLocked(c.saveID), c.locked);
  }
  store->DeleteAll();
  EXPECT_TRUE(Cars::CarUnlock(5));
  EXPECT_FALSE(Cars::CarLocked(5));
  EXPECT_EQ(store->GetInt("CarLocked5", -1), 1);
  EXPECT_TRUE(Cars::CarLocked(6));
}

TEST_F(CarsTest, LookupsFallBackToTheFirstCarAndSaySo) {
  Cars* cars = Cars::I();
  ASSERT_NE(cars, nullptr);
  EXPECT_EQ(SaveIDOf(cars->GetPlayerCar(7)), 7);
  EXPECT_EQ(SaveIDOf(cars->GetCar(9)), 9);
  EXPECT_TRUE(world.log().Lines().empty());

  // Unknown IDs give car 3, the first entry, instead of null, so only the log tells the caller.
  EXPECT_EQ(SaveIDOf(cars->GetPlayerCar(42)), 3);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "Couldn't find selected Playercar (42)"));
  EXPECT_EQ(SaveIDOf(cars->GetCar(-1)), 3);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "Couldn't find AI Car"));

  // Opponent rows come out as copies.
  AIRacer row = cars->GetAIRacer(0);
  EXPECT_EQ(row.name, "Lin");
  EXPECT_EQ(row.carDigit3, 3);
  EXPECT_FLOAT_EQ(row.racingMaxSpeed, 0.9f);
  row.name = "Changed";
  EXPECT_EQ(cars->GetAIRacer(0).name, "Lin");
  EXPECT_EQ(cars->GetAIRacer(1).indexWheels, 2);
  // Past the end is the caller's mistake: logged, and the nearest row is used.
  EXPECT_EQ(cars->GetAIRacer(5).name, "Zhao");
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "Opponent row 5 is outside the 2 rows of the car catalogue"));
  // The draw is random: twenty tries give a null result a chance to show, and which car comes is
  // left open.
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(SaveIDOf(cars->GetRandomCar()), -100);
  }
}

TEST_F(CarsTest, SelectedCarIdAndIndex) {
  struct Case {
    int saved;  // -1: no key
    int id;
    int index;
    const char* error;
  };
  // The catalogue order is 3, 7, 9, so ID 9 has index 2. An unknown 99 is still returned as the
  // ID; only its index falls back to 0, with an error.
  const Case cases[] = {
      {-1, 0, 0, nullptr},  // fresh install: id 0, index of entry 0's saveID
      {9, 9, 2, nullptr},
      {7, 7, 1, nullptr},
      {99, 99, 0, "Couldn't find car index: 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    store->DeleteAll();
    world.log().Clear();
    if (c.saved >= 0) {
      EXPECT_TRUE(Cars::SetSelectedCarID(c.saved));
    }
    EXPECT_EQ(Cars::GetSelectedCarID(), c.id);
    EXPECT_EQ(Cars::GetSelectedCarIndex(), c.index);
    if (c.error != nullptr) {
      EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, c.error));
    } else {
      // The message is built only when the check fails, so front() is not called on an empty log.
      EXPECT_TRUE(world.log().Lines().empty()) << world.log().Lines().front().message;
    }
  }
  // The 99 is still saved: looking up its index did not replace the player's choice.
  EXPECT_EQ(store->GetInt("SelectedCarID", -1), 99);
}

TEST_F(CarsTest, UnloadedOnQuitAndReloadedOnInit) {
  Cars* first = Cars::I();
  ASSERT_NE(first, nullptr);
  Cars::OnQuit();
  EXPECT_EQ(Cars::I(), nullptr);
  EXPECT_FALSE(engine::Resources::IsLoaded<Cars>("DataAssets/Cars"));
  Cars::InitializeFromDefault();
  ASSERT_NE(Cars::I(), nullptr);
  EXPECT_EQ(Cars::I()->playerCars.size(), 3u);
}

TEST(ShippedCars, CatalogueIsCompleteAndConsistent) {
  core::LogCapture log;
  // Without this, a catalogue cached by an earlier test could stand in for the shipped one.
  engine::Resources::UnloadAll();
  auto cars = engine::Resources::Load<Cars>("DataAssets/Cars");
  auto settings = engine::Resources::Load<GameSettings>("DataAssets/GameSettings");
  ASSERT_TRUE(cars && settings);
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().message;
  std::vector<int> ids;
  for (const PlayerCar& car : cars->playerCars) ids.push_back(car.saveID());
  // Car 0 is free and the fallback everywhere (11, the other free car, comes with the full line-up).
  EXPECT_NE(std::find(ids.begin(), ids.end(), 0), ids.end());
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());  // each saveID once
  EXPECT_EQ(std::count(ids.begin(), ids.end(), -1), 0);
  int most = 0;
  for (const DifficultySetting& d : settings->difficulties) most = std::max(most, d.opponents);
  // The largest field sets the need: difficulties with 3, 5 and 7 opponents would take at least
  // seven rows.
  EXPECT_GE(static_cast<int>(cars->aiRacers.size()), most);
  for (const AIRacer& r : cars->aiRacers) {
    SCOPED_TRACE(r.name);
    EXPECT_NE(std::find(ids.begin(), ids.end(), r.carID), ids.end());
    EXPECT_FALSE(r.name.empty());
  }
  engine::Resources::UnloadAll();
}

}  // namespace
}  // namespace game
