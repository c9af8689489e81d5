// The car's sound sources and the exhaust, driven by the controller on a running car.
#include <gtest/gtest.h>

#include "CarFixture.h"
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "platform/AudioManager.h"
#include "vehicle/Mox_Exhaust.h"

namespace game::test {
namespace {

// Fixture that puts a car on asphalt. The base SetUp has to run first, because it adds the physics
// world and the car services before the floor's collider is created.
class Sounds : public CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    Floor("Asphalt");
  }
};

TEST_F(Sounds, SourcesAreMadeOnceUnderTheCarsAudioGroup) {
  Mox_CarControllerV3& car = Car();
  Settle(0.5f);
  engine::Transform* group = car.transform().Find("All Audio Sources");
  ASSERT_NE(group, nullptr);
  // One expected setup per source. The pointers are read when the table is built, so the car has
  // to have made its sources during the settling run above.
  struct Row {
    engine::AudioSource* source;
    float minDistance, maxDistance;
    bool loop;
  } rows[] = {
      {car.engineSoundOn.get(), 2, 50, true},   {car.engineSoundIdle.get(), 2, 50, true},
      {car.reversingSound.get(), 1, 10, true},  {car.brakeSound.get(), 1, 10, true},
      {car.NOSSound.get(), 7, 10, true},        {car.blowSound.get(), 1, 10, false},
      {car.turboSound.get(), 0.1f, 0.5f, true}, {car.gearShiftingSound.get(), 1, 2, false},
      {car.wheelSound.get(), 5, 15, true},      {car.skidSound.get(), 5, 15, true},
  };
  for (const Row& r : rows) {
    // The null check comes before the trace, which already reads the entity's name through the
    // pointer.
    ASSERT_NE(r.source, nullptr);
    SCOPED_TRACE(r.source->entity().name());
    EXPECT_EQ(r.source->transform().parent(), group);
    EXPECT_FLOAT_EQ(r.source->minDistance, r.minDistance);
    EXPECT_FLOAT_EQ(r.source->maxDistance, r.maxDistance);
    EXPECT_EQ(r.source->loop, r.loop);
    EXPECT_FLOAT_EQ(r.source->spatialBlend, 1.0f);
  }
  EXPECT_FALSE(car.windSound);  // the player's car only
  EXPECT_NE(car.turboSound->GetComponent<engine::AudioHighPassFilter>(), nullptr);
}

TEST_F(Sounds, EnginePitchFollowsRpmAndFadesOutWhenSwitchedOff) {
  Mox_CarControllerV3& car = Car();
  Settle();
  car.canControl = false;
  // No world step runs between setting the revs and reading the pitch, so the simulation cannot
  // move them away from 3500 first.
  car.engineRPM = 3500.0f;
  car.ApplyMotorTorque(*car.RearLeftWheelCollider, 0.0f);  // every torque update refreshes the engine sound
  EXPECT_NEAR(car.engineSoundOn->pitch, 1.25f, 0.02f);
  EXPECT_TRUE(car.engineSoundOn->isPlaying());
  car.KillEngine();
  Run(0.5f);
  for (auto* s : {car.engineSoundOn.get(), car.engineSoundOff.get(), car.engineSoundIdle.get()}) {
    EXPECT_LE(s->pitch, 0.1f);
    EXPECT_FALSE(s->isPlaying());
  }
}

// The scene's sound-effect factor (the settings' sound switch) scales every car sound, at once.
TEST_F(Sounds, TheSoundSwitchSilencesEveryCarSoundAndBringsThemBack) {
  auto& audio = world.Add<AudioManager>("Audio");
  Mox_CarControllerV3& car = Car();
  Settle(1.0f);
  car.gasInput = 1.0f;
  Run(1.0f);
  // Reads the car's pointers when called, so the list holds the sources as they are after the
  // mute.
  auto sources = [&] {
    return std::vector<engine::AudioSource*>{car.engineSoundOn.get(),   car.engineSoundOff.get(),
                                             car.engineSoundIdle.get(), car.wheelSound.get(),
                                             car.brakeSound.get(),      car.gearShiftingSound.get()};
  };
  // Both sources must be audible before the mute; otherwise the zero volumes below would prove
  // nothing about the factor.
  EXPECT_GT(car.engineSoundOn->volume, 0.3f);
  EXPECT_GT(car.wheelSound->volume, 0.1f);
  audio.volumeMulSounds = 0.0f;
  Run(0.1f);
  for (engine::AudioSource* s : sources()) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->volume, 0.0f) << s->entity().name();
  }
  audio.volumeMulSounds = 1.0f;
  Run(0.1f);
  // The gas is still held at 1, so the same thresholds as before the mute apply.
  EXPECT_GT(car.engineSoundOn->volume, 0.3f);
  EXPECT_GT(car.wheelSound->volume, 0.1f);
}

// Calls UpdateE by hand and never steps the world after settling, so the speed, revs and boost
// written here stay as set until the next write.
TEST_F(Sounds, ExhaustSmokesBelowHundredAndBackfiresBriefly) {
  Mox_CarControllerV3& car = Car();
  Settle();
  ASSERT_TRUE(car.exhaust);
  Mox_Exhaust& ex = *car.exhaust;
  ASSERT_EQ(ex.psE.size(), 1u);
  car.canControl = false;
  car.speed = 40.0f;
  ex.UpdateE();
  EXPECT_TRUE(ex.psE[0]->enabled);
  EXPECT_FLOAT_EQ(ex.psE[0]->particlesPS, 5.0f);  // idling
  car.speed = 120.0f;
  ex.UpdateE();
  EXPECT_FALSE(ex.psE[0]->enabled);

  // Off the gas at 5200 rpm: a flame for at most half a second.
  car.speed = 60.0f;
  car.engineRPM = 5200.0f;
  float lit = 0.0f;
  const float frame = world.scene().clock().deltaTime;
  // The loop has to outlast the flame to see it go out. With a frame of 0.02 s, 60 calls cover 1.2
  // s, and the upper limit below is 0.53 s: half a second, one frame of overshoot and half a frame
  // of slack.
  for (int i = 0; i < 60; ++i) {
    ex.UpdateE();
    if (ex.psF[0]->enabled) lit += frame;
  }
  EXPECT_GT(lit, 0.45f);
  EXPECT_LE(lit, 0.5f + 1.5f * frame);
  // Leaving the window and coming back gives the next pop.
  car.engineRPM = 3000.0f;
  ex.UpdateE();
  EXPECT_FALSE(ex.psF[0]->enabled);
  car.engineRPM = 5200.0f;
  ex.UpdateE();
  EXPECT_TRUE(ex.psF[0]->enabled);
  // At speed 60 the smoke would otherwise be on, as it was at 40, so it is the flame that holds it
  // back.
  EXPECT_FALSE(ex.psE[0]->enabled);  // no smoke through the flame
  EXPECT_EQ(ex.psF[0]->startColor, ex.flameColor);
  // Boosting shows blue flames for as long as it lasts.
  car.boostCur = 50.0f;
  car.boostInput = 2.5f;
  ex.UpdateE();
  EXPECT_TRUE(ex.psF[0]->enabled);
  // The revs are still 5200 and the flame was already lit, so the colour is what tells a boost
  // from a backfire.
  EXPECT_EQ(ex.psF[0]->startColor, ex.boostFlameColor);
}

}  // namespace
}  // namespace game::test
