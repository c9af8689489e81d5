// The mode controllers' shared base: the scene's controller, and handing the recorded cars to the replay.
#include "mode/GameManagerBase.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "race/RaceManager.h"
#include "replay/ReplayBase.h"

namespace {

using engine::Entity;

// An empty component that plays the part of a car's own script, so the playback test can see it
// being removed.
struct Behaviour : engine::Component {};

TEST(GameManagerBase, InstanceIsTheScenesController) {
  engine::TestWorld w;
  auto& race = w.Add<game::RaceManager>("Race");
  EXPECT_EQ(game::GameManagerBase::I(), &race);
}

TEST(GameManagerBase, CapturesOneSamplePerCarPerStep) {
  engine::TestWorld w;
  Entity& host = w.Create("Host");
  auto& replay = host.AddComponent<game::ReplayBase>();
  auto& base = host.AddComponent<game::GameManagerBase>();
  Entity& car = w.Create("Car");
  base.ReplayCaptureInit();
  // Wheels may be null: the car is still recorded, with a wheel sample for each step.
  base.ReplayAddRacer(car, {nullptr, nullptr, nullptr, nullptr});
  w.Advance(5);
  EXPECT_TRUE(replay.cars[0].states.empty()) << "nothing before the start";
  base.ReplayCaptureStart();
  w.Advance(10);
  w.SetTimeScale(0.0f);
  w.Advance(10);  // paused: no physics steps, no samples
  base.ReplayCaptureEnd();
  // Of the 25 frames only the ten between start and pause count. Five came before the start, and
  // the last ten ran at time scale 0, where no physics step takes place.
  EXPECT_EQ(replay.progressMax, 10);
  EXPECT_EQ(replay.cars[0].wheelRotations.size(), 10u);
}

TEST(GameManagerBase, PlaybackPutsTornWheelsBackAndLeavesPassiveModels) {
  engine::TestWorld w;
  Entity& host = w.Create("Host");
  auto& replay = host.AddComponent<game::ReplayBase>();
  auto& base = host.AddComponent<game::GameManagerBase>();
  Entity& car = w.Create("Car");
  auto& body = car.AddComponent<engine::Rigidbody>();
  car.AddComponent<Behaviour>();
  std::array<Entity*, 4> wheels{};
  for (int i = 0; i < 4; ++i) {
    wheels[static_cast<size_t>(i)] = &w.Create("Wheel" + std::to_string(i), &car.transform());
    // Wheels 0 and 1 sit at x 1.3, and odd ones at z 0.8. Wheel 2 therefore belongs at (-1.3, 0.3,
    // -0.8), the place checked after playback starts.
    wheels[static_cast<size_t>(i)]->transform().SetLocalPosition({i < 2 ? 1.3f : -1.3f, 0.3f, i % 2 ? 0.8f : -0.8f});
  }
  Entity& sound = w.Create("Sound", &car.transform());
  sound.AddComponent<engine::AudioSource>();
  // The car is registered while its wheels are still mounted, so their proper places are known
  // before one is torn off.
  base.ReplayAddRacer(car, wheels);
  // A crash tears wheel 2 off and it rolls away.
  wheels[2]->transform().SetParent(nullptr);
  wheels[2]->transform().SetPosition({30, 0, 30});
  // A Ref turns false once its component is destroyed, whereas a plain pointer would be left
  // dangling and could not be tested.
  engine::Ref<Behaviour> script(car.GetComponent<Behaviour>());

  base.ReplayPlaybackStart();
  w.Advance(1);
  EXPECT_TRUE(base.startedReplay);
  EXPECT_TRUE(replay.playback);
  EXPECT_EQ(wheels[2]->transform().parent(), &car.transform());
  EXPECT_TRUE(core::ApproxEqual(wheels[2]->transform().localPosition(), core::Vec3(-1.3f, 0.3f, -0.8f)));
  EXPECT_TRUE(body.isKinematic);
  EXPECT_FALSE(body.useGravity);
  EXPECT_FALSE(script) << "the car's behaviour is removed";
  EXPECT_EQ(sound.GetComponent<engine::AudioSource>(), nullptr) << "and its sounds";
}

TEST(GameManagerBase, PlaybackWithNoCarsOnlySetsTheFlag) {
  engine::TestWorld w;
  Entity& host = w.Create("Host");
  auto& replay = host.AddComponent<game::ReplayBase>();
  auto& base = host.AddComponent<game::GameManagerBase>();
  // With no car registered there is nothing to put back or strip, so starting playback must get
  // through an empty list and leave progress at 0.
  base.ReplayPlaybackStart();
  EXPECT_TRUE(base.startedReplay);
  EXPECT_TRUE(replay.playback);
  EXPECT_EQ(replay.progress, 0);
}

}  // namespace
