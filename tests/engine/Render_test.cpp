/*
 * Draws small scenes offscreen and checks the pixels, upload sizes and draw counts that result. A
 * test places a camera, usually a sun, and meshes through the fixture, calls Draw, then reads the
 * picture with Centre and Pixel or the counters in the device's stats. Tests that change something
 * draw twice, so the first picture or count must be kept before the second Draw replaces it.
 * Colours are compared in bytes from 0 to 255 with a tolerance for rounding.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/RenderDemo.h"

using render_test::ExpectNear;
using render_test::OffscreenTest;
using render_test::Rgb;

namespace {

// Each call makes a new material, so meshes in a scene do not share a colour by accident.
std::shared_ptr<engine::Material> Lit(engine::Color c) {
  auto m = std::make_shared<engine::Material>("Standard");
  m->SetColor(c);
  m->SetFloat("_Glossiness", 0.0f);  // no highlight, so the expected colour is plain diffuse
  return m;
}

}  // namespace

TEST_F(OffscreenTest, LitCubeCentreHasDiffuseColour) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.1f, 0.1f, 0.1f);
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});  // shines straight onto the face the camera sees
  // In bytes the red channel is 0.5 × 1.1 × 255, about 140; green and blue come to 70 and 28 the
  // same way.
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({0.5f, 0.25f, 0.1f}));
  Draw();
  // colour × (ambient + sun · n·l) = (0.5, 0.25, 0.1) × 1.1
  ExpectNear(Centre(), {140, 70, 28}, 4, "front face");
  ExpectNear(Pixel(4, 4), {0, 0, 0}, 1, "background corner");
}

TEST_F(OffscreenTest, FaceTurnedFromTheLightIsDarker) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.2f, 0.2f, 0.2f);
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, -1});  // lights the far side only
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 1, 1}));
  Draw();
  // The visible face points away from the light, so the sun adds nothing and 0.2 × 255 = 51
  // remains.
  ExpectNear(Centre(), {51, 51, 51}, 3, "ambient only");
}

TEST_F(OffscreenTest, MaterialColourChangeShowsNextFrame) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  auto& r = AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 0, 0}));
  Draw();
  const Rgb red = Centre();
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 40);
  // Only the material in slot 0 changes between the draws; mesh, camera and sun stay as they were.
  r.InstanceMaterial(0)->SetColor({0, 0, 1});
  Draw();
  const Rgb blue = Centre();
  EXPECT_LT(blue.r, 40);
  EXPECT_GT(blue.b, 200);
}

TEST_F(OffscreenTest, SeeThroughQuadBlendsWithWhatIsBehind) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(1, 1, 1);
  AddCamera({0, 0, -4}, {0, 0, 0});
  auto back = std::make_shared<engine::Material>("Unlit");
  back->SetColor({0, 0, 1});
  // The back quad is three times as wide and one unit farther from the camera, so it shows all
  // round the glass.
  AddMesh(engine::Mesh::CreateQuad(3.0f), back, {0, 0, 1});
  auto glass = std::make_shared<engine::Material>("Transparent/Diffuse");
  // Alpha 0.5 gives half of red plus half of blue, or 128 in each of those channels.
  glass->SetColor({1, 0, 0, 0.5f});
  glass->SetFloat("_Glossiness", 0.0f);
  AddMesh(engine::Mesh::CreateQuad(1.0f), glass, {0, 0, 0});
  Draw();
  // Half red over blue (ambient 1 keeps the red at full strength).
  ExpectNear(Centre(), {128, 0, 128}, 4, "blended centre");
  ExpectNear(Pixel(image.width / 2, image.height / 2 + 25), {0, 0, 255}, 2, "blue beyond the glass");
}

TEST_F(OffscreenTest, CarPaintUsesItsThreeTonesAndDamageDarkens) {
  // With no ambient light the sun alone lights the paint, so the centre should read 0.8 × 255 =
  // 204.
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.0f, 0.0f, 0.0f);
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  auto paint = std::make_shared<engine::Material>("Standard");
  paint->SetFloat("_Glossiness", 0.0f);
  // All three tones are equal, so the expected colour does not depend on how they are mixed across
  // the surface.
  paint->SetColor("_Color0", {0, 0.8f, 0});
  paint->SetColor("_Color1", {0, 0.8f, 0});
  paint->SetColor("_Color2", {0, 0.8f, 0});
  auto& r = AddMesh(engine::Mesh::CreateSphere(1.0f), paint);
  Draw();
  const Rgb fresh = Centre();
  ExpectNear(fresh, {0, 204, 0}, 6, "paint base at the facing centre");
  r.InstanceMaterial(0)->SetFloat("_Damage", 1.0f);
  Draw();
  // From a fresh green of 204 the damaged body must fall below 153.
  EXPECT_LT(Centre().g, fresh.g * 3 / 4) << "a wrecked body looks darker";
}

TEST_F(OffscreenTest, PartialReuploadSendsOnlyTheChangedRange) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  auto mesh = engine::Mesh::CreateSphere(1.0f, 32, 24);
  AddMesh(mesh, Lit({1, 1, 1}));
  Draw();
  const size_t full = mesh->lastUploadBytes;
  auto& v = mesh->EditVertices();
  // The loop touches vertices 10 to 19, and the range marked below must cover exactly these: start
  // 10, count 10.
  for (int i = 10; i < 20; ++i) v[static_cast<size_t>(i)] *= 0.9f;
  mesh->MarkChanged(engine::kStreamPositions, 10, 10);
  Draw();
  EXPECT_EQ(mesh->lastUploadBytes, 10 * sizeof(core::Vec3));
  // The first upload must exceed the size of 500 positions, so resending the whole mesh could not
  // pass for a partial one.
  EXPECT_GT(full, mesh->lastUploadBytes * 50);
}

TEST_F(OffscreenTest, QualityLevelsChangeShadowsAndResolution) {
  AddCamera({0, 3, -5}, {0, 0, 0});
  AddSun({0.3f, -1, 0.4f});
  AddMesh(engine::Mesh::CreatePlane(20.0f), Lit({1, 1, 1}));
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 1, 1}), {0, 0.5f, 0});
  engine::Quality::SetLevel("Low");
  Draw();
  EXPECT_EQ(device->stats().shadowDrawCalls, 0);
  engine::Quality::SetLevel("High");
  Draw();
  EXPECT_GT(device->stats().shadowDrawCalls, 0);
  // The plane and the cube make two draws; shadow draws are counted apart from them.
  EXPECT_EQ(device->stats().drawCalls, 2);
}

TEST_F(OffscreenTest, ScreenshotAtTwiceTheSize) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 1, 1}));
  world.Advance(1);
  engine::Image shot;
  ASSERT_TRUE(engine::CaptureScreenshot(shot, 2));
  EXPECT_EQ(shot.width, kWidth * 2);
  EXPECT_EQ(shot.height, kHeight * 2);
  // In a picture of twice the size, the point (kWidth, kHeight) is the centre, where the white
  // cube is.
  EXPECT_GT(shot.At(kWidth, kHeight)[0], 200);
  const std::string path = ::testing::TempDir() + "/varokett_shot.png";
  EXPECT_TRUE(engine::CaptureScreenshot(path, 1));
  // Loading the saved file back checks its size and contents; GetPixel gives channels from 0 to 1,
  // not bytes.
  auto back = engine::Texture::LoadFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), kWidth);
  EXPECT_GT(back->GetPixel(kWidth / 2, kHeight / 2).r, 0.8f);
  EXPECT_LT(back->GetPixel(2, 2).r, 0.05f);
}

TEST_F(OffscreenTest, DemoSceneShowsShapesAndItsPanel) {
  // The pixel positions below hold for this size only; (240, 180) is 80 pixels left of the centre
  // at half height.
  device->Resize(640, 360);
  engine::BuildRenderDemo(world.scene());
  // A fifth of a second in steps of 1/30 is about six frames.
  world.AdvanceSeconds(0.2, 1.0f / 30.0f);
  Draw();
  // The panel's dark backing in the top-left corner, the red cube left of the centre.
  const Rgb panel = Pixel(30, image.height - 130);
  EXPECT_LT(panel.r, 80);
  EXPECT_LT(panel.b, 110);
  const Rgb cube = Pixel(240, 180);
  EXPECT_GT(cube.r, 150);
  EXPECT_LT(cube.g, 90);
  EXPECT_GE(device->stats().uiDrawCalls, 1);
}
