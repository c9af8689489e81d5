// The derby's health displays: the bar over each car and the markers over the computer cars.
#include <gtest/gtest.h>

#include "camera/CameraRigFixture.h"
#include "damage/GameHealth.h"
#include "demolition/CarHealthLine.h"
#include "demolition/UIHealthAI.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace game::test {
namespace {

// The fixture adds cars to the camera rig's world, so each test decides where they stand.
class HealthDisplays : public CameraRig {
 protected:
  // A car here is an entity with only a position and a GameHealth, enough for displays that read
  // health and place.
  GameHealth& Car(const std::string& name, core::Vec3 at) {
    engine::Entity& e = world.Create(name);
    e.transform().SetPosition(at);
    return e.AddComponent<GameHealth>();
  }
};

TEST_F(HealthDisplays, MarkersFollowTheCarsAndGoWithTheirHealth) {
  RigOnCar("TracksDemolition");
  world.Advance(10);
  engine::Entity& canvas = world.Create("Canvas");
  engine::Entity& prefab = world.Create("Marker", &canvas.transform());
  prefab.AddComponent<engine::UIRect>();
  prefab.AddComponent<engine::UIImage>();
  // Half size differs from the usual scale of 1, so the scale check below shows that each marker
  // takes it from the prefab.
  prefab.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
  prefab.SetActive(false);
  UIHealthAI& markers = world.Add<UIHealthAI>("Markers");
  markers.indicatorPrefab = prefab;
  markers.indicatorOffset = {0, 2, 0};
  const engine::Camera* cam = manager->CurrentCam();
  ASSERT_NE(cam, nullptr);
  const engine::Transform& view = cam->transform();
  // One car stands 20 units ahead and 3 to the right, so its marker must land right of the middle,
  // at x above 0.5. The other is 20 units behind the view.
  GameHealth& ahead = Car("Ahead", view.position() + view.forward() * 20.0f + view.right() * 3.0f);
  GameHealth& behind = Car("Behind", view.position() - view.forward() * 20.0f);
  world.Advance(1);
  ASSERT_EQ(UIHealthAI::I(), &markers);
  markers.AddCar(ahead, ahead.entity());
  markers.AddCar(behind, behind.entity());
  ASSERT_EQ(markers.indicators.size(), 2u);
  for (const auto& i : markers.indicators) {
    EXPECT_EQ(i.rT->transform().parent(), &canvas.transform());
    EXPECT_EQ(i.rT->transform().localScale(), core::Vec3(0.5f));
  }
  ahead.curHealth = 25.0f;
  world.Advance(1);
  // This is a copy, because the entry leaves the list later in the test while its rT is still
  // needed.
  const UIHealthAI::HealthIndicator a = markers.indicators[0];
  const core::Vec3 p = cam->WorldToViewportPoint(ahead.transform().position() + core::Vec3(0, 2, 0));
  // The rig moves a little after the markers are placed each frame.
  EXPECT_NEAR(a.rT->anchorMin.x, p.x, 0.01f);
  EXPECT_NEAR(a.rT->anchorMax.y, p.y, 0.01f);
  // Equal anchors pin the marker to a point instead of stretching it.
  EXPECT_EQ(a.rT->anchorMin, a.rT->anchorMax);
  EXPECT_GT(p.x, 0.5f);
  EXPECT_TRUE(a.img->enabled());
  // Health 25 gives the fraction 0.25, so the colour lies a quarter of the way from red to green.
  EXPECT_EQ(a.img->color, core::Lerp(engine::Color::Red(), engine::Color::Green(), 0.25f));
  // Behind the camera: kept in the list, no image.
  EXPECT_FALSE(markers.indicators[1].img->enabled());
  // A car at no health loses its marker for good.
  ahead.curHealth = 0.0f;
  world.Advance(1);
  ASSERT_EQ(markers.indicators.size(), 1u);
  // The car behind the camera moves up to index 0, which shows that the right entry was removed.
  EXPECT_EQ(markers.indicators[0].h.get(), &behind);
  ASSERT_TRUE(a.rT);
  EXPECT_FALSE(a.rT->entity().activeSelf()) << "the marker is hidden";
}

TEST_F(HealthDisplays, TheBarFillsWithHealthAndTurnsOnlyAboutTheVertical) {
  RigOnCar("TracksDemolition");
  GameHealth& health = Car("Derby car", {10, 0, 10});
  engine::Entity& bar = world.Create("HealthBar", &health.transform());
  bar.transform().SetLocalPosition({0, 3, 0});
  engine::UIImage& fill = world.Create("Fill", &bar.transform()).AddComponent<engine::UIImage>();
  CarHealthLine& line = bar.AddComponent<CarHealthLine>();
  line.slider = fill;
  world.Advance(1);
  health.curHealth = 40.0f;
  world.Advance(1);
  // Health 40 fills 0.4 of the bar, so full health is 100 here.
  EXPECT_FLOAT_EQ(fill.fillAmount, 0.4f);
  EXPECT_TRUE(bar.activeSelf());
  const core::Vec3 forward = bar.transform().forward();
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f) << "upright";
  // The height difference is dropped because the bar stays upright. A dot product above 0.999
  // allows about 2.5 degrees between the two directions.
  core::Vec3 toRig = rig->transform().position() - bar.transform().position();
  toRig.y = 0.0f;
  EXPECT_GT(glm::dot(glm::normalize(toRig), forward), 0.999f);
}

TEST_F(HealthDisplays, TheBarIsOffOutsideTheDerby) {
  RigOnCar("TracksRacing");
  GameHealth& health = Car("Racer", {10, 0, 10});
  engine::Entity& bar = world.Create("HealthBar", &health.transform());
  bar.AddComponent<CarHealthLine>();
  world.Advance(1);
  EXPECT_FALSE(bar.activeSelf());
}

}  // namespace
}  // namespace game::test
