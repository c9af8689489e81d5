/*
 * Fills a scene, in code, with a camera, two lights, a few shapes, a smoke emitter and a small UI
 * panel, so that the main kinds of drawing appear in one picture. BuildRenderDemo runs once from
 * top to bottom, using small helpers for plain materials, mesh entities and text labels. UI
 * parents are created before their children, because a child is attached by passing its parent's
 * transform at creation. After the build, the only code here that runs per frame is the spinner on
 * the cube.
 */
#include "app/RenderDemo.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UIToggle.h"

namespace engine {

namespace {

// Turns its entity about the up axis so the demo is not a still picture.
class DemoSpinner : public Component {
 public:
  float degreesPerSecond = 40.0f;
  // Scaling by deltaTime keeps the speed independent of the frame rate: a 0.02 s frame turns 0.8
  // degrees, and a full turn takes 9 s.
  void OnFrame() override { transform().Rotate(core::kVecUp, degreesPerSecond * clock().deltaTime, Space::World); }
};

// Makes a new material on each call, so recolouring one shape leaves the others alone.
std::shared_ptr<Material> Lit(Color c, float gloss = 0.3f) {
  auto m = std::make_shared<Material>("Standard");
  m->SetColor(c);
  m->SetFloat("_Glossiness", gloss);
  return m;
}

MeshRenderer& Shape(Scene& scene, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m,
                    core::Vec3 at) {
  Entity& e = scene.CreateEntity(name);
  e.transform().SetPosition(at);
  auto& r = e.AddComponent<MeshRenderer>();
  r.SetMesh(std::move(mesh));
  r.SetMaterial(std::move(m));
  return r;
}

UIText& Label(Scene& scene, Transform& parent, const char* text, core::Vec2 at, core::Vec2 size, int fontSize,
              TextAlign align) {
  Entity& e = scene.CreateEntity("Label", &parent);
  // Both corner arguments are {0, 1}, the top left, so `at` runs from the parent's top-left corner
  // and a negative y moves down: {20, -16} is 20 right and 16 below.
  e.AddComponent<UIRect>().Place({0, 1}, at, size, {0, 1});
  auto& t = e.AddComponent<UIText>();
  t.text = text;
  t.fontSize = fontSize;
  t.alignment = align;
  return t;
}

}  // namespace

void BuildRenderDemo(Scene& scene) {
  Renderer& renderer = scene.GetOrAddSystem<Renderer>();
  renderer.settings.fog = true;
  renderer.settings.fogStart = 15.0f;
  renderer.settings.fogEnd = 60.0f;
  renderer.settings.fogColor = {0.62f, 0.72f, 0.85f, 1.0f};
  // Sky and fog share one colour so that distant ground fades into the background without a
  // visible edge. The copy has to follow the fogColor assignment.
  renderer.settings.skyColor = renderer.settings.fogColor;
  renderer.settings.ambientLight = {0.32f, 0.34f, 0.4f, 1.0f};

  Entity& cam = scene.CreateEntity("Main Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0.0f, 3.2f, -8.0f});
  // The aim depends on where the camera stands, so the position is set first.
  cam.transform().LookAt({0.5f, 0.6f, 0.0f});
  cam.AddComponent<Camera>().fieldOfView = 55.0f;

  Entity& sun = scene.CreateEntity("Sun");
  sun.transform().SetRotation(core::Facing(glm::normalize(core::Vec3(-0.4f, -1.0f, 0.55f))));
  sun.AddComponent<Light>().intensity = 0.95f;

  Entity& lamp = scene.CreateEntity("Lamp");
  lamp.transform().SetPosition({-2.2f, 1.2f, -1.2f});
  auto& point = lamp.AddComponent<Light>();
  point.lightType = LightType::Point;
  point.color = {1.0f, 0.55f, 0.2f, 1.0f};
  point.intensity = 2.0f;
  // A reach of 4 takes in the centres of the cube (about 2.3 away) and the painted sphere (about
  // 3.5), but not the glass cube (about 4.9).
  point.range = 4.0f;

  Shape(scene, "Ground", Mesh::CreatePlane(80.0f, 8), Lit({0.42f, 0.45f, 0.4f}, 0.05f), {0, 0, 0});
  // The height is half the edge, 1.4 / 2 = 0.7, so the cube rests on the ground at y = 0. The
  // sphere and the glass cube are placed the same way; change a size and its y must follow.
  auto& cube = Shape(scene, "Cube", Mesh::CreateCube(1.4f), Lit({0.85f, 0.2f, 0.15f}), {-2.0f, 0.7f, 1.0f});
  cube.entity().AddComponent<DemoSpinner>();

  auto paint = std::make_shared<Material>("Standard");
  paint->SetColor("_Color0", {0.1f, 0.35f, 0.9f, 1.0f});
  // The second and third shades derive from the base blue: a tenth of the way to white gives about
  // (0.19, 0.42, 0.91), and halfway to black gives (0.05, 0.18, 0.45).
  paint->SetColor("_Color1", core::Lerp(Color{0.1f, 0.35f, 0.9f, 1.0f}, Color::White(), 0.1f));
  paint->SetColor("_Color2", core::Lerp(Color{0.1f, 0.35f, 0.9f, 1.0f}, Color::Black(), 0.5f));
  paint->SetFloat("_Glossiness", 0.8f);
  Shape(scene, "Paint", Mesh::CreateSphere(0.9f, 40, 28), paint, {0.6f, 0.9f, 0.8f});

  auto glass = std::make_shared<Material>("Transparent/Diffuse");
  glass->SetColor({0.6f, 0.9f, 1.0f, 0.35f});
  glass->SetFloat("_Glossiness", 0.9f);
  Shape(scene, "Glass", Mesh::CreateCube(1.2f), glass, {2.6f, 0.6f, -0.6f});

  Entity& smoke = scene.CreateEntity("Smoke");
  smoke.transform().SetPosition({2.8f, 0.2f, 2.5f});
  // Turns the emitter's forward direction upward, so the smoke cone rises.
  smoke.transform().SetRotation(core::Facing(core::kVecUp));
  auto& puff = smoke.AddComponent<ParticleEmitter>();
  puff.emissionRate = 40.0f;
  puff.lifetime = {1.5f, 2.5f};
  puff.startSpeed = {0.8f, 1.6f};
  puff.startSize = {0.4f, 0.8f};
  puff.sizeOverLife = 3.0f;
  puff.startColor = {0.55f, 0.55f, 0.58f, 0.7f};
  // Alpha falls from 0.7 to 0 over a particle's life, so puffs fade out instead of vanishing.
  puff.endColor = {1.0f, 1.0f, 1.0f, 0.0f};
  puff.coneAngle = 20.0f;
  // At 40 particles a second living about 2 s, the stream settles near 80, so a burst of 60 starts
  // close to that.
  puff.Emit(60);  // already smoking on the first frame

  // UI: a panel in the top-left corner.
  Entity& canvasEntity = scene.CreateEntity("Canvas");
  canvasEntity.AddComponent<UICanvas>().referenceResolution = {1280.0f, 720.0f};
  Entity& panel = scene.CreateEntity("Panel", &canvasEntity.transform());
  panel.AddComponent<UIRect>().Place({0, 1}, {24, -24}, {440, 300}, {0, 1});
  panel.AddComponent<UIImage>().color = {0.05f, 0.07f, 0.12f, 0.72f};
  Label(scene, panel.transform(), "渲染演示 Render demo", {20, -16}, {400, 44}, 30, TextAlign::UpperLeft).color = {
      1.0f, 0.85f, 0.3f, 1.0f};
  Label(scene, panel.transform(), "光照、阴影、车漆、玻璃和烟雾粒子。Lit shapes, shadows, car paint, glass and smoke.",
        {20, -66}, {400, 90}, 20, TextAlign::UpperLeft);

  Entity& button = scene.CreateEntity("Start", &panel.transform());
  // Anchored at {0, 0}, the bottom left, so here a positive y moves up: the button covers x 20 to
  // 200 and y 20 to 76 of the panel.
  button.AddComponent<UIRect>().Place({0, 0}, {20, 20}, {180, 56}, {0, 0});
  button.AddComponent<UIImage>().color = {0.15f, 0.6f, 0.25f, 1.0f};
  button.AddComponent<UIButton>();
  Entity& caption = scene.CreateEntity("Caption", &button.transform());
  caption.AddComponent<UIRect>().Stretch();
  auto& go = caption.AddComponent<UIText>();
  go.text = "出发!";
  go.fontSize = 28;
  go.alignment = TextAlign::MiddleCenter;

  Entity& slider = scene.CreateEntity("Volume", &panel.transform());
  // Starts 20 right of the button and ends at x 420, leaving a margin of 20 in the 440-wide panel.
  slider.AddComponent<UIRect>().Place({0, 0}, {220, 56}, {200, 16}, {0, 0});
  slider.AddComponent<UIImage>().color = {0.25f, 0.25f, 0.3f, 1.0f};
  auto& s = slider.AddComponent<UISlider>();
  Entity& fill = scene.CreateEntity("Fill", &slider.transform());
  auto& fillRect = fill.AddComponent<UIRect>();
  fillRect.Stretch();
  fill.AddComponent<UIImage>().color = {1.0f, 0.6f, 0.1f, 1.0f};
  // The slider knows its bar only through this link, which is made before the value is set.
  s.fillRect = fillRect;
  s.SetValue(0.65f, false);
  // Labels measure from the top and the slider from the bottom: in the 300-high panel this text
  // spans 110 down to 82, just above the slider's top edge at 72.
  Label(scene, panel.transform(), "音量 Volume", {220, -190}, {200, 28}, 18, TextAlign::UpperLeft);

  Entity& toggle = scene.CreateEntity("Shadows", &panel.transform());
  toggle.AddComponent<UIRect>().Place({0, 0}, {220, 20}, {24, 24}, {0, 0});
  toggle.AddComponent<UIImage>().color = {0.9f, 0.9f, 0.9f, 1.0f};
  auto& t = toggle.AddComponent<UIToggle>();
  Entity& check = scene.CreateEntity("Check", &toggle.transform());
  // An inset of 5 on each side leaves a 14 by 14 mark inside the 24 by 24 box.
  check.AddComponent<UIRect>().Stretch(5, 5, 5, 5);
  auto& checkImage = check.AddComponent<UIImage>();
  checkImage.color = {0.15f, 0.6f, 0.25f, 1.0f};
  t.checkGraphic = checkImage;
  t.isOn = true;
  // x = 252 leaves a gap of 8 after the box, which ends at 220 + 24 = 244.
  Label(scene, panel.transform(), "阴影 Shadows", {252, -258}, {180, 28}, 18, TextAlign::UpperLeft);
}

}  // namespace engine
