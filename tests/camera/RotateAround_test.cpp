#include "camera/RotateAround.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/Random.h"
#include "engine/testing/TestWorld.h"

namespace game::test {
namespace {

TEST(RotateAround, TurnsAboutItsCentreAndAxisInScaledTime) {
  struct Case {
    const char* name;
    bool withCentre;
    core::Vec3 tilt;  // the object's own rotation (Euler degrees)
    float timeScale;
    core::Vec3 position;  // expected after one second
    core::Vec3 forward;   // expected after one second
  };
  const Case cases[] = {
      // A positive turn about up takes forward towards right, so +x goes to -z.
      {"about a centre", true, {0, 0, 0}, 1.0f, {0, 0, -5}, {1, 0, 0}},
      {"in place", false, {0, 0, 0}, 1.0f, {5, 0, 0}, {1, 0, 0}},
      // Its own up is world -x once rolled 90 degrees about z, so it turns about -x.
      {"own axis", true, {0, 0, 90}, 1.0f, {5, 0, 0}, {0, 1, 0}},
      {"paused", true, {0, 0, 0}, 0.0f, {5, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TestWorld world;
    engine::Entity& centre = world.Create("Centre");
    auto& spin = world.Add<RotateAround>("Spinner");
    spin.transform().SetPosition({5, 0, 0});
    spin.transform().SetEulerAngles(c.tilt);
    spin.rotateAround = core::kVecUp;
    spin.rotationSpeed = 90.0f;
    if (c.withCentre) spin.rotationCenter = centre;
    world.SetTimeScale(c.timeScale);
    world.Advance(50, 0.02f);
    EXPECT_NEAR(glm::distance(spin.transform().position(), c.position), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(spin.transform().forward(), c.forward), 0.0f, 1e-3f);
  }
}

TEST(RotateAround, ShowsOneOfItsPicturesWhenItStarts) {
  engine::TestWorld world;
  core::Random::Seed(7);
  auto& image = world.Add<engine::UIImage>("Background");
  auto& spin = world.Add<RotateAround>("Turntable");
  spin.bg = image;
  for (int i = 0; i < 3; ++i) spin.bgs.emplace_back("pic" + std::to_string(i), std::make_shared<engine::Texture>(2, 2));
  world.Advance(1);
  ASSERT_NE(image.texture.get(), nullptr);
  bool fromList = false;
  for (const auto& pic : spin.bgs) fromList = fromList || pic.get() == image.texture.get();
  EXPECT_TRUE(fromList);
}

}  // namespace
}  // namespace game::test
