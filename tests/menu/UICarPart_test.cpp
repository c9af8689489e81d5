#include "menu/UICarPart.h"

#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"
#include "engine/ui/UIImage.h"

namespace game {
namespace {

TEST(UICarPart, FlashesThenEasesToTheTargetAndStaysThere) {
  engine::TestWorld world;
  engine::Entity& e = world.Create("Icon");
  auto& image = e.AddComponent<engine::UIImage>();
  auto& part = e.AddComponent<UICarPart>();
  world.Advance(1);
  EXPECT_EQ(part.img.get(), &image);

  part.SetColorTarget(engine::Color::Red(), true, engine::Color::Yellow());
  EXPECT_EQ(image.color, engine::Color::Yellow());
  world.Advance(1, 0.1f);  // one step of 2 x 0.1 = a fifth of the way
  EXPECT_EQ(image.color, core::Lerp(engine::Color::Yellow(), engine::Color::Red(), 0.2f));
  world.Advance(100, 0.1f);
  EXPECT_TRUE(core::ApproxEqual(image.color, engine::Color::Red(), 1e-3f));

  // Without a flash the image starts from where it is.
  part.SetColorTarget(engine::Color::Black(), false, engine::Color::Yellow());
  EXPECT_TRUE(core::ApproxEqual(image.color, engine::Color::Red(), 1e-3f));
  world.Advance(100, 0.1f);
  EXPECT_TRUE(core::ApproxEqual(image.color, engine::Color::Black(), 1e-3f));
}

}  // namespace
}  // namespace game
