// A person at the keyboard, played by a script: keys go down and up from how far the car
// points off the road ahead and how fast it goes for the bend coming, and the HUD turns
// them into the car's inputs as it does for a player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AiRaceFixture.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"

namespace aitest {
namespace {

using engine::Key;

// Signed angle from a to b about the up axis (degrees, positive to the right).
float HeadingError(Vec3 a, Vec3 b) {
  const float cross = a.z * b.x - a.x * b.z;
  const float dot = a.x * b.x + a.z * b.z;
  return glm::degrees(std::atan2(cross, dot));
}

class KeyTapper {
 public:
  KeyTapper(const game::WaypointCircuit& route, game::Mox_CarControllerV3& car) : route_(route), car_(car) {}

  // Reads where the car is and sets the keys for the next frame.
  void Frame() {
    const engine::Transform& t = car_.transform();
    Follow(t.position());
    const float v = car_.speed / 3.6f;
    const Vec3 ahead = route_.GetRoutePosition(progress_ + 6.0f + 0.5f * v);
    const float error = HeadingError(t.forward(), ahead - t.position());
    // Down when the nose is off by more than a little, up once it points back in.
    right_ = error > kPress || (right_ && error > kRelease);
    left_ = error < -kPress || (left_ && error < -kRelease);
    const float wanted = BendSpeed(v);
    gas_ = car_.speed < wanted - 3.0f || (gas_ && car_.speed < wanted);
    brake_ = car_.speed > wanted + 10.0f || (brake_ && car_.speed > wanted + 2.0f);
    taps_ += (right_ && !held_[0]) + (left_ && !held_[1]);
    Press(0, Key::D, right_);
    Press(1, Key::A, left_);
    Press(2, Key::W, gas_ && !brake_);
    Press(3, Key::S, brake_);
  }
  // Lets go of every key.
  void Release() {
    for (int i = 0; i < 4; ++i) Press(i, kKeys[i], false);
  }
  float progress() const { return progress_; }
  int taps() const { return taps_; }

 private:
  static constexpr float kPress = 3.0f, kRelease = 1.0f;  // degrees
  static constexpr Key kKeys[4] = {Key::D, Key::A, Key::W, Key::S};

  void Press(int i, Key key, bool down) {
    if (held_[i] != down) engine::Input::Current().InjectKey(key, down);
    held_[i] = down;
  }

  // The nearest route point a little behind or ahead of the last one.
  void Follow(Vec3 p) {
    float best = 1e9f, at = progress_;
    for (float d = progress_ - 5.0f; d <= progress_ + 30.0f; d += 0.5f) {
      const Vec3 q = route_.GetRoutePosition(d) - p;
      const float dist = q.x * q.x + q.z * q.z;
      if (dist < best) {
        best = dist;
        at = d;
      }
    }
    progress_ = std::max(progress_, at);
  }
  // What a cautious driver allows for the sharpest turn of the road over the next stretch:
  // sideways grip of about half a g.
  float BendSpeed(float v) const {
    const float reach = 30.0f + 2.5f * v;
    float sharpest = 0.0f;  // radians per metre
    for (float d = 0.0f; d < reach; d += 5.0f) {
      const Vec3 a = route_.GetRoutePoint(progress_ + d).direction;
      const Vec3 b = route_.GetRoutePoint(progress_ + d + 10.0f).direction;
      sharpest = std::max(sharpest, std::fabs(glm::radians(HeadingError(a, b))) / 10.0f);
    }
    const float radius = sharpest > 1e-4f ? 1.0f / sharpest : 1e4f;
    return std::min(120.0f, std::sqrt(5.0f * radius) * 3.6f);
  }

  const game::WaypointCircuit& route_;
  game::Mox_CarControllerV3& car_;
  float progress_ = 0.0f;
  bool right_ = false, left_ = false, gas_ = false, brake_ = false;
  bool held_[4] = {};
  int taps_ = 0;
};

TEST(KeyboardDriver, TappingTheKeysDrivesALapOfEveryShippedTrack) {
  for (const char* path : {"Tracks/Oval", "Tracks/Twisty", "Tracks/Hills"}) {
    SCOPED_TRACE(path);
    const auto description = engine::Resources::Load<game::TrackDescription>(path);
    ASSERT_NE(description, nullptr);
    AiRace r(*description);
    game::Mox_CarControllerV3& car = r.AddCar("Player", 0, true, 0.0f, false);
    game::EnsureCarPlayer(car.entity());
    game::MobileControls* hud = game::MobileControls::Spawn(r.w.scene());
    ASSERT_NE(hud, nullptr);
    hud->Setup(&car);
    r.Start();
    KeyTapper driver(*r.circuit, car);
    game::Statistics& stats = AiRace::Stats(car.entity());
    float worst = 0.0f;
    const bool lapped = r.RunUntil(
        [&] {
          driver.Frame();
          worst = std::max(worst, r.OffRoute(car.transform().position()));
          return stats.finishedRace;
        },
        300.0);
    EXPECT_TRUE(lapped) << "stopped " << driver.progress() << " m into a " << r.circuit->length() << " m lap";
    EXPECT_LT(worst, r.Corridor()) << "reached the barrier";
    EXPECT_GT(driver.taps(), 10) << "the driver steered by tapping";
    driver.Release();
    r.w.Advance(1);
  }
}

}  // namespace
}  // namespace aitest
