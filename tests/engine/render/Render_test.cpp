/*
 * Builds small scenes in code, draws them on an offscreen device and compares pixels read back, or
 * the device's counters, with values worked out by hand. The drawing tests share the fixture's
 * device, world and image: they set up camera, light and meshes, call Draw, which advances the
 * world one frame and refills the image, then look at single pixels. Many change one thing and
 * draw again, so the second frame has to be judged against a copy taken from the first. The rest
 * need no offscreen picture: they check camera projection, texture access, the null device's draw
 * counts, and meshes and materials loaded from files. Those that load files point the program-wide
 * resource root at a scratch folder and must put it back before they end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "RenderFixture.h"
#include "app/RenderDemo.h"
#include "engine/data/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/testing/DenseBody.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "support/TempStore.h"

using render_test::ExpectNear;
using render_test::OffscreenTest;
using render_test::Rgb;

namespace {

// Makes a new material on each call, so a test that changes its colour or floats can't disturb
// another test's mesh.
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
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({0.5f, 0.25f, 0.1f}));
  // The expected bytes are the lit colour times 255: 0.5 × 1.1 = 0.55 gives 140, 0.25 × 1.1 =
  // 0.275 gives 70 and 0.1 × 1.1 = 0.11 gives 28.
  Draw();
  // colour × (ambient + sun · n·l) = (0.5, 0.25, 0.1) × 1.1
  ExpectNear(Centre(), {140, 70, 28}, 4, "front face");
  // The cube covers only the middle of the picture, so the corner shows the solid black that
  // AddCamera clears to.
  ExpectNear(Pixel(4, 4), {0, 0, 0}, 1, "background corner");
}

TEST_F(OffscreenTest, FaceTurnedFromTheLightIsDarker) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.2f, 0.2f, 0.2f);
  AddCamera({0, 0, -4}, {0, 0, 0});
  // The visible face has its normal along -Z and this light also travels along -Z, so n·l is
  // negative and must count as zero, not darken the ambient. What is left is 0.2 × 255 = 51.
  AddSun({0, 0, -1});  // lights the far side only
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 1, 1}));
  Draw();
  ExpectNear(Centre(), {51, 51, 51}, 3, "ambient only");
}

// An eye inside a closed shell (a driver inside the car body) sees only the shell's inner
// side; a two-sided material draws it, lit from the inside face, where a plain one leaves it out.
TEST_F(OffscreenTest, TwoSidedShellIsSeenFromInside) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.1f, 0.1f, 0.1f);
  // The eye sits at the centre of the shell, so every wall it could see is turned away from it.
  AddCamera({0, 0, 0}, {0, 0, 1});
  AddSun({0, 0, 1});  // shines along the view onto the inner side of the far wall
  auto& shell = AddMesh(engine::Mesh::CreateCube(4.0f), Lit({0.5f, 0.25f, 0.1f}));
  shell.castShadows = false;  // else its near wall would shade the far one from this sun
  Draw();
  // With the wall culled, the black clear colour shows through.
  ExpectNear(Centre(), {0, 0, 0}, 1, "one-sided: the inner side is culled");
  shell.InstanceMaterial(0)->SetFloat("_TwoSided", 1.0f);
  Draw();
  // The same sum as for the lit cube: 0.5 × 1.1 × 255 = 140. It holds only if the normal is turned
  // towards the eye. With the outward normal the sun would add nothing and red would be about 13
  // (0.5 × 0.1 × 255).
  ExpectNear(Centre(), {140, 70, 28}, 4, "two-sided: the far wall's inner side, lit");
}

TEST_F(OffscreenTest, MaterialColourChangeShowsNextFrame) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  auto& r = AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 0, 0}));
  // This first frame matters: the colour change has to reach a material that has already been
  // drawn once.
  Draw();
  const Rgb red = Centre();
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 40);
  r.InstanceMaterial(0)->SetColor({0, 0, 1});
  Draw();
  const Rgb blue = Centre();
  EXPECT_LT(blue.r, 40);
  EXPECT_GT(blue.b, 200);
}

// A still scene (a paused race, a menu over the track) keeps its 3D image from the frame
// before and draws only the UI on top; anything that changes what the 3D view shows draws
// it anew.
struct StillSceneParts {
  // The pointers are borrowed from the fixture's world, which owns the components and outlives the
  // test body. The texture is shared with the cube's material, so painting it here changes what
  // the cube shows.
  engine::Light* sun;
  engine::MeshRenderer* cube;
  std::shared_ptr<engine::Texture> texture;
  engine::UIImage* panel;
};
// One change and what the next frame may keep. wholeImageKept implies that redrawn is false: if
// even the UI is unchanged, the 3D part must be unchanged too.
struct StillSceneCase {
  const char* what;
  std::function<void(StillSceneParts&)> change;
  bool redrawn;
  bool wholeImageKept = false;  // neither the scene nor the UI changed
};
// GoogleTest finds this by overload and prints the case's words in place of the raw bytes of the
// struct when a test fails.
void PrintTo(const StillSceneCase& c, std::ostream* out) { *out << c.what; }

class StillScene : public OffscreenTest, public ::testing::WithParamInterface<StillSceneCase> {};

// Draws the scene once, applies the case's change, draws again, and checks both the device's reuse
// flags and the pixels. The flags alone would not show a stale picture, and the pixels alone would
// not show a needless redraw.
TEST_P(StillScene, KeepsItsImageUntilSomethingInViewChanges) {
  const StillSceneCase& c = GetParam();
  StillSceneParts s;
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.1f, 0.1f, 0.1f);
  AddCamera({0, 0, -4}, {0, 0, 0});
  s.sun = &AddSun({0, 0, 1});
  auto material = Lit({1, 0, 0});
  s.texture = engine::Texture::Solid(engine::Color::White());
  material->SetMainTexture(s.texture);
  s.cube = &AddMesh(engine::Mesh::CreateCube(1.0f), material);
  auto& canvasEntity = world.Create("Canvas");
  // The reference resolution equals the picture's size, so one UI unit is one pixel and the 20 by
  // 20 panel covers pixel (10, 10), which is read at the end.
  canvasEntity.AddComponent<engine::UICanvas>().referenceResolution = {kWidth, kHeight};
  auto& panelEntity = world.Create("Panel", &canvasEntity.transform());
  panelEntity.AddComponent<engine::UIRect>().Place({0, 0}, {0, 0}, {20, 20}, {0, 0});
  s.panel = &panelEntity.AddComponent<engine::UIImage>();
  s.panel->color = engine::Color(1, 1, 1, 1);

  Draw();
  const Rgb before = Centre();
  // The change comes between two draws with nothing else touched, so it alone decides whether the
  // image is kept.
  c.change(s);
  Draw();
  EXPECT_EQ(device->stats().sceneReused, !c.redrawn);
  EXPECT_EQ(device->stats().frameReused, c.wholeImageKept);
  const Rgb after = Centre();
  if (c.redrawn) {
    // One differing channel is enough. The cube starts red, and the cases turn the centre blue,
    // black or nearly black.
    EXPECT_TRUE(after.r != before.r || after.g != before.g || after.b != before.b) << "the change shows";
  } else {
    ExpectNear(after, before, 0, "the kept image");
  }
  // The expected panel colour is taken from the panel as it now stands: only the UI case sets its
  // red to 0, elsewhere it is 1. The check runs in all cases, so the UI must show over a kept
  // scene as well as over a new one.
  const bool green = s.panel->color.r < 0.5f;
  ExpectNear(Pixel(10, 10), green ? Rgb{0, 255, 0} : Rgb{255, 255, 255}, 2, "the UI shows what it is now");
}

// The two flags after each change are redrawn and wholeImageKept; the second is left out, and so
// false, except where nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Changes, StillScene,
    ::testing::Values(StillSceneCase{"nothing changes", [](StillSceneParts&) {}, false, true},
                      StillSceneCase{"only the UI changes",
                                     [](StillSceneParts& s) { s.panel->color = engine::Color(0, 1, 0, 1); }, false},
                      StillSceneCase{"the cube moves",
                                     [](StillSceneParts& s) {
                                       // Three metres to the side takes the cube off the centre
                                       // pixel, which then shows the black background.
                                       s.cube->transform().SetPosition({3, 0, 0});
                                     },
                                     true},
                      StillSceneCase{"the cube's colour changes",
                                     [](StillSceneParts& s) {
                                       s.cube->InstanceMaterial(0)->SetColor({0, 0, 1});
                                     },
                                     true},
                      StillSceneCase{"the cube's vertices move in place",
                                     [](StillSceneParts& s) {
                                       // Works on a copy and hands it back through SetVertices.
                                       // The entity's transform stays put, so only the mesh's own
                                       // data says that the picture is out of date.
                                       std::vector<core::Vec3> v = s.cube->mesh->vertices();
                                       for (auto& p : v) p.x += 3.0f;
                                       s.cube->mesh->SetVertices(v);
                                     },
                                     true},
                      StillSceneCase{"its texture is painted",
                                     [](StillSceneParts& s) {
                                       // The material still holds the same texture object, so
                                       // comparing pointers would miss this change. Blue texels
                                       // times the red material colour give black at the centre.
                                       s.texture->SetPixels(std::vector<engine::Color>(16, engine::Color(0, 0, 1, 1)));
                                       // Apply raises the texture's version, as
                                       // PixelsReadWriteAndWrap checks below.
                                       s.texture->Apply();
                                     },
                                     true},
                      StillSceneCase{"the sun dims", [](StillSceneParts& s) { s.sun->intensity = 0.0f; }, true}));

// Headless runs show no frame: the renderer builds none until one is asked for.
TEST_F(OffscreenTest, FramesOnRequestOnlyDrawTheOneAskedFor) {
  // Must be set before the world first advances, or the early steps would draw.
  world.scene().GetOrAddSystem<engine::Renderer>().drawEveryFrame = false;
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 0, 0}));
  world.Advance(5);
  EXPECT_EQ(device->stats().drawCalls, 0) << "no frame reached the device";
  // Asking for a picture makes the renderer build a frame. It lands in the fixture's image, so
  // Centre() reads this shot without a call to Draw.
  ASSERT_TRUE(engine::CaptureScreenshot(image));
  EXPECT_GT(Centre().r, 200) << "the asked-for frame shows the cube";
  // One cube means one draw, so the five earlier steps added nothing.
  EXPECT_EQ(device->stats().drawCalls, 1);
}

TEST_F(OffscreenTest, SeeThroughQuadBlendsWithWhatIsBehind) {
  // There is no sun here; full ambient alone lights the glass.
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(1, 1, 1);
  AddCamera({0, 0, -4}, {0, 0, 0});
  auto back = std::make_shared<engine::Material>("Unlit");
  back->SetColor({0, 0, 1});
  // The blue quad stands at z = 1, a metre behind the glass as seen from the camera at z = -4.
  AddMesh(engine::Mesh::CreateQuad(3.0f), back, {0, 0, 1});
  auto glass = std::make_shared<engine::Material>("Transparent/Diffuse");
  glass->SetColor({1, 0, 0, 0.5f});
  glass->SetFloat("_Glossiness", 0.0f);
  AddMesh(engine::Mesh::CreateQuad(1.0f), glass, {0, 0, 0});
  Draw();
  // Half red over blue (ambient 1 keeps the red at full strength).
  ExpectNear(Centre(), {128, 0, 128}, 4, "blended centre");
  // With a 60 degree view, 120 rows cover about 26 pixels per metre at 4 m, so the 1 m glass ends
  // 13 pixels from the centre. The 3 m quad at 5 m reaches about 31 pixels, so 25 pixels up lies
  // on blue only.
  ExpectNear(Pixel(image.width / 2, image.height / 2 + 25), {0, 0, 255}, 2, "blue beyond the glass");
}

TEST_F(OffscreenTest, CarPaintUsesItsThreeTonesAndDamageDarkens) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.0f, 0.0f, 0.0f);
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  auto paint = std::make_shared<engine::Material>("Standard");
  paint->SetFloat("_Glossiness", 0.0f);
  // All three tones are the same, so the result doesn't depend on how they are mixed across the
  // sphere: 0.8 × 255 = 204 where the surface faces the sun.
  paint->SetColor("_Color0", {0, 0.8f, 0});
  paint->SetColor("_Color1", {0, 0.8f, 0});
  paint->SetColor("_Color2", {0, 0.8f, 0});
  auto& r = AddMesh(engine::Mesh::CreateSphere(1.0f), paint);
  Draw();
  const Rgb fresh = Centre();
  ExpectNear(fresh, {0, 204, 0}, 6, "paint base at the facing centre");
  r.InstanceMaterial(0)->SetFloat("_Damage", 1.0f);
  Draw();
  // Integer arithmetic: a fresh green of 204 gives a limit of 153.
  EXPECT_LT(Centre().g, fresh.g * 3 / 4) << "a wrecked body looks darker";
}

TEST_F(OffscreenTest, PartialReuploadSendsOnlyTheChangedRange) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  auto mesh = engine::Mesh::CreateSphere(1.0f, 32, 24);
  AddMesh(mesh, Lit({1, 1, 1}));
  Draw();
  // The first frame sends the whole mesh, so this is the size to compare the partial upload with.
  // It must be read before the next Draw overwrites it.
  const size_t full = mesh->lastUploadBytes;
  auto& v = mesh->EditVertices();
  for (int i = 10; i < 20; ++i) v[static_cast<size_t>(i)] *= 0.9f;
  // Edits through the reference from EditVertices have to be reported by hand. The range is a
  // first vertex and a count, so 10 and 10 match the loop's vertices 10 to 19.
  mesh->MarkChanged(engine::kStreamPositions, 10, 10);
  Draw();
  // Ten positions and nothing more: the normals, the indices and the untouched vertices are not
  // sent again.
  EXPECT_EQ(mesh->lastUploadBytes, 10 * sizeof(core::Vec3));
  EXPECT_GT(full, mesh->lastUploadBytes * 50);
}

TEST_F(OffscreenTest, AWrittenVertexRangeUploadsItsPositionsAndNormalsOnly) {
  AddCamera({0, 0, -4}, {0, 0, 0});
  AddSun({0, 0, 1});
  auto mesh = engine::Mesh::CreateSphere(1.0f, 32, 24);
  AddMesh(mesh, Lit({1, 1, 1}));
  Draw();
  // Copies vertices 40 to 49. WriteVertexRange takes new values rather than a reference into the
  // mesh, and both lists must cover the same vertices.
  std::vector<core::Vec3> positions(mesh->vertices().begin() + 40, mesh->vertices().begin() + 50);
  std::vector<core::Vec3> normals(mesh->normals().begin() + 40, mesh->normals().begin() + 50);
  for (auto& p : positions) p *= 0.9f;
  mesh->WriteVertexRange(40, positions, normals);
  Draw();
  // The factor 2 is one Vec3 for the position and one for the normal of each vertex. No
  // MarkChanged call is needed after WriteVertexRange.
  EXPECT_EQ(mesh->lastUploadBytes, 2 * 10 * sizeof(core::Vec3));
}

TEST_F(OffscreenTest, QualityLevelsChangeShadowsAndResolution) {
  AddCamera({0, 3, -5}, {0, 0, 0});
  AddSun({0.3f, -1, 0.4f});
  AddMesh(engine::Mesh::CreatePlane(20.0f), Lit({1, 1, 1}));
  AddMesh(engine::Mesh::CreateCube(1.0f), Lit({1, 1, 1}), {0, 0.5f, 0});
  // The quality level is shared by the whole program; SetUp puts it back to Medium before the next
  // fixture test.
  engine::Quality::SetLevel("Low");
  Draw();
  EXPECT_EQ(device->stats().shadowDrawCalls, 0);
  engine::Quality::SetLevel("High");
  Draw();
  EXPECT_GT(device->stats().shadowDrawCalls, 0);
  // The plane and the cube take one draw each. Shadow draws are counted apart, so turning shadows
  // on leaves this number alone.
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
  // (kWidth, kHeight) is the middle of a picture twice that size, so the cube must have grown with
  // the picture and not sit in one quarter of it.
  EXPECT_GT(shot.At(kWidth, kHeight)[0], 200);
  const testsupport::TempDir scratch;
  const std::string path = (scratch / "shot.png").string();
  // The overload with a path writes a file. Loading it again as a texture checks the size, the
  // bright cube and the black corner after a full trip through the disk.
  EXPECT_TRUE(engine::CaptureScreenshot(path, 1));
  auto back = engine::Texture::LoadFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), kWidth);
  EXPECT_GT(back->GetPixel(kWidth / 2, kHeight / 2).r, 0.8f);
  EXPECT_LT(back->GetPixel(2, 2).r, 0.05f);
}

TEST_F(OffscreenTest, DemoSceneShowsShapesAndItsPanel) {
  device->Resize(640, 360);
  engine::BuildRenderDemo(world.scene());
  // About six steps of a thirtieth of a second run before the frame that is checked.
  world.AdvanceSeconds(0.2, 1.0f / 30.0f);
  Draw();
  // The panel's dark backing in the top-left corner, the red cube left of the centre.
  const Rgb panel = Pixel(30, image.height - 130);
  // Rows count from the bottom, so image.height - 130 is row 230 of 360, near the top. The bounds
  // are loose because only the dark backing matters, not its exact shade.
  EXPECT_LT(panel.r, 80);
  EXPECT_LT(panel.b, 110);
  const Rgb cube = Pixel(240, 180);
  EXPECT_GT(cube.r, 150);
  EXPECT_LT(cube.g, 90);
  EXPECT_GE(device->stats().uiDrawCalls, 1);
}

TEST_F(OffscreenTest, SkinnedMeshFollowsItsBones) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(1, 1, 1);
  AddCamera({0, 0, -6}, {0, 0, 0});
  // Two quads, each bound wholly to one bone; moving bone 1 moves only the second quad.
  auto quad = engine::Mesh::CreateQuad(1.0f);
  std::vector<core::Vec3> v;
  std::vector<uint32_t> tri;
  std::vector<engine::BoneWeight> weights;
  for (int q = 0; q < 2; ++q) {
    for (const auto& p : quad->vertices()) v.push_back(p);
    // Both quads are joined in one vertex list, so the second one's indices move up by the four
    // vertices before it: 0 to 3 become 4 to 7.
    for (uint32_t i : quad->indices()) tri.push_back(i + static_cast<uint32_t>(q * 4));
    // Each vertex names four bones and four weights. The full weight is on bone q; the other slots
    // weigh 0, so their bone number has no effect.
    for (int k = 0; k < 4; ++k) weights.push_back({{q, 0, 0, 0}, {1, 0, 0, 0}});
  }
  auto mesh = std::make_shared<engine::Mesh>("Pair");
  mesh->SetVertices(v);
  mesh->SetBoneWeights(weights);
  mesh->SetTriangles(tri);
  // Identity bind poses mean the vertices are already in their bone's space, so each quad appears
  // exactly where its bone stands.
  const std::vector<core::Mat4> bind(2, core::Mat4(1.0f));
  mesh->SetBindPoses(bind);
  auto& holder = world.Create("Skin");
  auto& skin = holder.AddComponent<engine::SkinnedMeshRenderer>();
  skin.SetMesh(mesh);
  auto unlit = std::make_shared<engine::Material>("Unlit");
  unlit->SetColor({0, 1, 0});
  skin.SetMaterial(unlit);
  auto& left = world.Create("BoneL");
  left.transform().SetPosition({-1.5f, 0, 0});
  auto& right = world.Create("BoneR");
  right.transform().SetPosition({1.5f, 0, 0});
  // The order is the numbering the weights use: the left bone is 0 and the right bone is 1.
  skin.bones = {engine::Ref<engine::Entity>(left), engine::Ref<engine::Entity>(right)};
  Draw();
  // The quads are 1 m wide and centred at -1.5 and 1.5, so the gap from -1 to 1 leaves the centre
  // black.
  EXPECT_LT(Centre().g, 10);
  right.transform().SetPosition({0, 0, 0});
  Draw();
  EXPECT_GT(Centre().g, 240);
}

TEST(Camera, ScreenAndWorldPointsRoundTrip) {
  engine::TestWorld world;  // no device: the screen reads 1280×720
  auto& e = world.Create("Camera");
  e.transform().SetPosition({1, 2, -10});
  e.transform().SetEulerAngles({10, 20, 0});
  auto& cam = e.AddComponent<engine::Camera>();
  // A point straight ahead must land in the middle of the 1280×720 screen, with z holding its
  // distance along the view, here 5.
  const core::Vec3 centre = cam.WorldToScreenPoint(e.transform().position() + e.transform().forward() * 5.0f);
  EXPECT_NEAR(centre.x, 640.0f, 0.01f);
  EXPECT_NEAR(centre.y, 360.0f, 0.01f);
  EXPECT_NEAR(centre.z, 5.0f, 1e-4f);
  struct Case {
    bool ortho;
    core::Vec3 screen;
  };
  // The points lie well off the centre and at different depths, so a mistake in aspect, tilt or
  // depth can't cancel out. The orthographic case goes through the same steps.
  for (const Case& c : {Case{false, {100, 600, 7}}, Case{false, {1200, 20, 40}}, Case{true, {300, 300, 3}}}) {
    cam.orthographic = c.ortho;
    const core::Vec3 world3 = cam.ScreenToWorldPoint(c.screen);
    const core::Vec3 back = cam.WorldToScreenPoint(world3);
    EXPECT_NEAR(back.x, c.screen.x, 0.05f);
    EXPECT_NEAR(back.y, c.screen.y, 0.05f);
    EXPECT_NEAR(back.z, c.screen.z, 1e-3f);
    const engine::Ray ray = cam.ScreenPointToRay({c.screen.x, c.screen.y});
    // A ray through a pixel covers that same pixel at any distance, so x and y must come back.
    // Depth is not compared, since 20 m along a slanted ray is less than 20 m along the view.
    const core::Vec3 onRay = cam.WorldToScreenPoint(ray.GetPoint(20.0f));
    EXPECT_NEAR(onRay.x, c.screen.x, 0.05f);
    EXPECT_NEAR(onRay.y, c.screen.y, 0.05f);
  }
  // A right-hand part of the screen is to the camera's right (left-handed, X right).
  cam.orthographic = false;
  const core::Vec3 rightSide = cam.ScreenToWorldPoint({1000, 360, 5});
  // The camera is turned, so the side is measured along its own right vector and not along world
  // X.
  EXPECT_GT(glm::dot(rightSide - e.transform().position(), e.transform().right()), 0.0f);
}

TEST(Texture, PixelsReadWriteAndWrap) {
  engine::Texture tex(4, 2);
  tex.SetPixel(3, 1, {1, 0, 0, 1});
  // The tolerance is one step of an 8-bit channel.
  EXPECT_TRUE(core::ApproxEqual(tex.GetPixel(3, 1), engine::Color(1, 0, 0, 1), 1.0f / 255));
  EXPECT_TRUE(core::ApproxEqual(tex.GetPixel(-1, 1), engine::Color(1, 0, 0, 1), 1.0f / 255));  // repeat wraps
  tex.wrap = engine::TextureWrap::Clamp;
  // Clamping brings x = 9 to 3 and y = 5 to 1, the red texel in the far corner of this 4×2
  // texture.
  EXPECT_TRUE(core::ApproxEqual(tex.GetPixel(9, 5), engine::Color(1, 0, 0, 1), 1.0f / 255));
  tex.SetPixel(10, 10, {0, 1, 0, 1});  // outside: dropped
  const unsigned before = tex.version();
  tex.Apply();
  EXPECT_GT(tex.version(), before);
}

TEST(GraphicsNull, CountsDrawsAndRefusesScreenshots) {
  auto device = engine::CreateGraphics(engine::GraphicsBackend::Null, 320, 200);
  ASSERT_EQ(device->backend(), engine::GraphicsBackend::Null);
  engine::TestWorld world;
  auto& cam = world.Create("Camera");
  cam.transform().SetPosition({0, 0, -5});
  cam.AddComponent<engine::Camera>();
  auto& r = world.Create("Car").AddComponent<engine::MeshRenderer>();
  auto mesh = engine::Mesh::CreateCube();
  // Three submeshes with three different shaders must count as three draws, even though the null
  // device shows nothing.
  mesh->SetSubMeshCount(3);
  r.SetMesh(mesh);
  r.SetMaterials({std::make_shared<engine::Material>(), std::make_shared<engine::Material>("Transparent/Diffuse"),
                  std::make_shared<engine::Material>("Unlit")});
  world.Advance(1);
  EXPECT_EQ(device->stats().drawCalls, 3);
  EXPECT_FALSE(engine::CaptureScreenshot(::testing::TempDir() + "/none.png"));
  EXPECT_TRUE(world.log().Contains("Screenshot skipped: nothing is drawn without a graphics device"));
  // The material is made only for the message its constructor logs, and is dropped at once.
  std::make_shared<engine::Material>("NoSuchShader");
  EXPECT_TRUE(world.log().Contains("Unknown shader \"NoSuchShader\"; using Standard"));
}

TEST(RenderAssets, MeshAndMaterialLoadFromTheirFiles) {
  namespace fs = std::filesystem;
  const testsupport::TempDir scratch;
  const fs::path root = scratch.Path();
  fs::create_directories(root / "Meshes");
  {
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before anything is loaded.
    std::ofstream(root / "Meshes/Tri.mesh.json") << R"({"vertices": [0,0,0, 0,1,0, 1,0,0], "uv": [0,0, 0,1, 1,0],
                                                   "submeshes": [[0, 1, 2]]})";
    // Six numbers make only two vertices, so index 5 points outside them and the load must fail
    // rather than return a broken mesh.
    std::ofstream(root / "Meshes/Bad.mesh.json") << R"({"vertices": [0,0,0, 0,1,0], "submeshes": [[0, 1, 5]]})";
    std::ofstream(root / "Paint.mat.json") << R"({"shader": "Transparent/Diffuse", "colors": {"_Color": [1, 0, 0, 0.5]},
                                               "floats": {"_Glossiness": 0.25}})";
  }
  engine::Resources::SetRoot(root);
  core::LogCapture log;
  auto mesh = engine::Resources::Load<engine::Mesh>("Meshes/Tri");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertexCount(), 3);
  EXPECT_EQ(mesh->GetTriangles(0).size(), 3u);
  // The file gives no normals, so this one comes from the triangle: (0,1,0) × (1,0,0) = (0,0,-1).
  EXPECT_NEAR(mesh->normals()[0].z, -1.0f, 1e-5f);  // clockwise from -Z: faces a camera looking along +Z
  EXPECT_FALSE(engine::Resources::Load<engine::Mesh>("Meshes/Bad"));
  auto mat = engine::Resources::Load<engine::Material>("Paint");
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->shader(), engine::ShaderKind::TransparentDiffuse);
  EXPECT_FLOAT_EQ(mat->color().a, 0.5f);
  EXPECT_FLOAT_EQ(mat->GetFloat("_Glossiness"), 0.25f);
  // A shader that is not named is said, and the material keeps the standard one.
  std::ofstream(root / "Odd.mat.json") << R"({"shader": ["Transparent/Diffuse"], "floats": {"_Glossiness": 0.5}})";
  auto odd = engine::Resources::Load<engine::Material>("Odd");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->shader(), engine::ShaderKind::Standard);
  EXPECT_FLOAT_EQ(odd->GetFloat("_Glossiness"), 0.5f);
  EXPECT_TRUE(log.Contains(core::LogLevel::Error, "Odd.mat.json: shader: expected a shader name, found an array"));
  // Loaded assets and the root are shared by the whole program. Dropping both keeps these files
  // away from later tests, one of which reads the root to find the shipped meshes.
  engine::Resources::UnloadAll();
  engine::Resources::SetRoot({});
}

// Every shipped mesh reads the same through the quick mesh reader and through the general
// JSON one (taken for any file with a key the quick one does not know).
TEST(RenderAssets, ShippedMeshesReadTheSameByEitherReader) {
  namespace fs = std::filesystem;
  // Must be taken before the loop points the root at the scratch folder.
  const fs::path shipped = engine::Resources::Root() / "Meshes";
  const testsupport::TempDir scratch;
  const fs::path root = scratch.Path();
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(shipped)) {
    const std::string file = entry.path().filename().string();
    if (!entry.is_regular_file() || !file.ends_with(".mesh.json")) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::create_directories(root / "Meshes");
    std::ofstream(root / "Meshes/Quick.mesh.json") << text;
    // Replaces the opening brace with one followed by an extra key, so the data stays equal but
    // the quick reader meets a key it doesn't know. This needs the file's first character to be
    // the brace.
    std::ofstream(root / "Meshes/General.mesh.json") << "{\"comment\": \"the general reader\", " << text.substr(1);
    engine::Resources::SetRoot(root);
    core::LogCapture log;
    auto quick = engine::Resources::Load<engine::Mesh>("Meshes/Quick");
    auto general = engine::Resources::Load<engine::Mesh>("Meshes/General");
    // The same two names serve for each shipped file, so the loaded meshes are dropped before the
    // next pass. The root goes back before the ASSERT lines, because a failed one leaves the test
    // at once.
    engine::Resources::UnloadAll();
    engine::Resources::SetRoot({});
    ASSERT_TRUE(quick);
    ASSERT_TRUE(general);
    EXPECT_GT(quick->vertexCount(), 0);
    EXPECT_EQ(quick->vertices(), general->vertices());
    EXPECT_EQ(quick->normals(), general->normals());
    EXPECT_EQ(quick->uv(), general->uv());
    EXPECT_EQ(quick->colors().size(), general->colors().size());
    EXPECT_EQ(quick->indices(), general->indices());
    EXPECT_EQ(quick->subMeshCount(), general->subMeshCount());
    EXPECT_TRUE(log.Lines().empty());
    ++files;
  }
  // Without this, a folder with no meshes in it would pass with nothing compared.
  EXPECT_GT(files, 10) << "the shipped meshes were not found";
}

// Dense car-sized bodies far off draw with a fraction of their triangles, in the picture and
// in the shadow map, and the picture stays as it was; up close they draw in full.
TEST_F(OffscreenTest, FarDenseBodiesDrawFewerTrianglesAndLookTheSame) {
  // Destroys the fixture's small device first; assigning alone would create the new one while the
  // old one was still alive.
  device.reset();
  device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, 640, 360);
  ASSERT_EQ(device->backend(), engine::GraphicsBackend::Offscreen);
  engine::Camera& cam = AddCamera({0, 12, -22}, {0, 0, 4});
  cam.clearFlags = engine::CameraClear::Sky;
  AddSun({-0.3f, -1.0f, 0.5f});
  AddMesh(engine::Mesh::CreatePlane(200.0f, 4), Lit({0.5f, 0.6f, 0.4f})).castShadows = false;
  auto body = engine::testing::DenseCarBody();
  auto paint = Lit({0.8f, 0.1f, 0.1f});
  paint->SetFloat("_Glossiness", 0.6f);
  std::vector<engine::MeshRenderer*> bodies;
  for (int i = 0; i < 8; ++i) {
    // Two rows of four bodies sharing one mesh: x runs -7.5, -2.5, 2.5, 7.5 and z is 0 or 7. Body
    // 5, for example, stands at (-2.5, 0.7, 7).
    bodies.push_back(
        &AddMesh(body, paint, {static_cast<float>(i % 4) * 5.0f - 7.5f, 0.7f, static_cast<float>(i / 4) * 7.0f}));
  }
  auto& renderer = world.scene().GetOrAddSystem<engine::Renderer>();

  // Draws the same view with and without detail levels and returns both triangle counts and how
  // far the pictures differ, as the number of clearly changed pixels and the mean difference per
  // pixel.
  auto drawBoth = [&](long long& coarseTriangles, long long& fullTriangles, int& differing, double& meanDiff) {
    renderer.useDetailLevels = true;
    Draw();
    coarseTriangles = device->stats().triangles;
    // A copy, because the next Draw overwrites the fixture's image.
    const std::vector<uint8_t> coarse = image.rgba;
    renderer.useDetailLevels = false;
    Draw();
    fullTriangles = device->stats().triangles;
    differing = 0;
    double sum = 0.0;
    for (size_t i = 0; i + 3 < coarse.size(); i += 4) {
      int worst = 0;
      // A pixel's difference is its worst colour channel; alpha is left out. The bytes widen to
      // int before the subtraction, so a darker second picture doesn't wrap round.
      for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(coarse[i + c] - image.rgba[i + c]));
      differing += worst > 24 ? 1 : 0;
      sum += worst;
    }
    meanDiff = sum / static_cast<double>(coarse.size() / 4);
  };

  long long coarse = 0, full = 0;
  int differing = 0;
  double meanDiff = 0.0;
  drawBoth(coarse, full, differing, meanDiff);
  EXPECT_LT(coarse * 2, full) << "the far bodies should draw under half their triangles";
  // 640 × 360 / 1000 allows at most 229 of the 230400 pixels to differ by more than 24 steps.
  EXPECT_LT(differing, 640 * 360 / 1000) << "pixels visibly changed";
  EXPECT_LT(meanDiff, 0.5);

  // A body filling the view, its nose a metre off, is drawn in full.
  for (size_t i = 1; i < bodies.size(); ++i) bodies[i]->SetEnabled(false);
  const core::Vec3 near = bodies[0]->transform().position();
  // The body is 4.4 m long, so its end is 2.2 m from its centre and an eye 3.2 m away is 1 m from
  // it.
  cam.transform().SetPosition(near + core::Vec3(0, 0.5f, -3.2f));
  cam.transform().LookAt(near);
  drawBoth(coarse, full, differing, meanDiff);
  // Equal counts mean no coarser level was chosen, although levels were allowed in the first draw.
  EXPECT_EQ(coarse, full);
}

// A material draws its own texture in every shader that has one, and plain colour without.
TEST_F(OffscreenTest, TexturedAndPlainMaterialsOfEachShaderDrawAsTheyShould) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.0f, 0.0f, 0.0f);
  AddCamera({0, 0, -2}, {0, 0, 0});
  // The sun meets the quad head-on and there is no ambient, so lit shaders show the texture at
  // full strength and can share expected colours with the unlit one.
  AddSun({0, 0, 1});
  auto halves = std::make_shared<engine::Texture>(2, 1);
  // Point filtering keeps each half one pure colour; smoothing would mix red and blue across the
  // two wide texels.
  halves->filter = engine::TextureFilter::Point;
  halves->SetPixel(0, 0, {1, 0, 0, 1});
  halves->SetPixel(1, 0, {0, 0, 1, 1});
  halves->Apply();
  auto& quad = AddMesh(engine::Mesh::CreateQuad(2.0f), Lit({1, 1, 1}));
  struct Case {
    const char* shader;
    bool textured;
    Rgb left, right;
  };
  const Case cases[] = {
      {"Standard", true, {255, 0, 0}, {0, 0, 255}},
      {"Standard", false, {255, 255, 255}, {255, 255, 255}},
      {"Unlit", true, {255, 0, 0}, {0, 0, 255}},
      {"Unlit", false, {255, 255, 255}, {255, 255, 255}},
      {"Transparent/Diffuse", true, {255, 0, 0}, {0, 0, 255}},
      {"Transparent/Diffuse", false, {255, 255, 255}, {255, 255, 255}},
  };
  // Textured and plain cases alternate on one quad, so a texture left over from the draw before
  // would show up in the plain case that follows.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shader << (c.textured ? " textured" : " plain"));
    auto m = std::make_shared<engine::Material>(c.shader);
    m->SetColor({1, 1, 1, 1});
    m->SetFloat("_Glossiness", 0.0f);
    if (c.textured) m->SetMainTexture(halves);
    quad.SetMaterial(m);
    Draw();
    // The quad faces the camera: its texture's left column shows on the screen's left.
    ExpectNear(Pixel(image.width / 4, image.height / 2), c.left, 6, "left half");
    // At 2 m a metre covers about 52 pixels, so the quad reaches 52 pixels either side of the
    // centre and both samples, 40 pixels out, fall well inside it.
    ExpectNear(Pixel(image.width * 3 / 4, image.height / 2), c.right, 6, "right half");
  }
}
