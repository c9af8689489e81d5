/*
 * Turns the cars present at creation into keyboard test cars and shows their gears and speeds as
 * text. OnCreate strips the race components from each car, adds a CarTestControls where there is
 * none and constrains the body; OnFrame then rewrites the label from the stored references. Cars
 * spawned after OnCreate are not picked up.
 */
#include "vehicle/CarTest.h"

#include <cmath>
#include <string_view>

#include "engine/data/Reflection.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "vehicle/CarTestControls.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {
namespace {

// The race parts a test car must not carry.
constexpr std::string_view kStripped[] = {"CarPlayer",  "Statistics",    "ProgressTracker",      "GameHealth", "CarAI",
                                          "PathWalker", "PathWalkerCar", "PathWalkerCarDynamic", "MeshDeform"};

// Collects first and destroys afterwards, since destroying inside the loop could change the
// component list being walked. Types are matched by their registered name, which spares including
// their headers.
void StripRaceParts(engine::Scene& scene, engine::Entity& car) {
  std::vector<engine::Component*> doomed;
  for (const auto& c : car.components()) {
    if (!c->alive()) continue;
    for (std::string_view name : kStripped) {
      if (c->type().name == name) doomed.push_back(c.get());
    }
  }
  for (engine::Component* c : doomed) scene.DestroyNow(*c);
}

}  // namespace

void CarTest::OnCreate() {
  rbConstraints = engine::kFreezePositionX | engine::kFreezeRotationY | engine::kFreezeRotationZ;
  cars.clear();
  for (Mox_CarControllerV3* car : scene().FindAllOfType<Mox_CarControllerV3>(true)) {
    cars.emplace_back(car);
    StripRaceParts(scene(), car->entity());
    // A car that already has the controls keeps them, so it is not driven twice. All the test cars
    // read the same keyboard and so get the same inputs.
    if (car->GetComponent<CarTestControls>() == nullptr) car->entity().AddComponent<CarTestControls>();
    if (auto* body = car->GetComponent<engine::Rigidbody>()) body->SetConstraints(rbConstraints);
  }
  if (!speedsLabel) MakeLabel();
}

void CarTest::MakeLabel() {
  engine::Entity& canvas = scene().CreateEntity("CarTestCanvas", &transform());
  canvas.AddComponent<engine::UICanvas>().sortingOrder = 50;
  engine::Entity& box = scene().CreateEntity("Speeds", &canvas.transform());
  box.AddComponent<engine::UIRect>().Place({0.0f, 1.0f}, {12.0f, -12.0f}, {260.0f, 300.0f}, {0.0f, 1.0f});
  auto& text = box.AddComponent<engine::UIText>();
  text.fontSize = 18;
  speedsLabel = &text;
}

std::string CarTest::SpeedsText() const {
  std::string s = "-----Speeds----\n";
  for (const auto& ref : cars) {
    const Mox_CarControllerV3* car = ref.get();
    // A car destroyed since OnCreate drops out of the list. The gear is the raw number, one below
    // what the driving HUD shows: gear 2 at 87.6 gives "2 _ 88".
    if (car == nullptr) continue;
    s += std::to_string(car->currentGear) + " _ " + std::to_string(core::RoundToInt(car->speed)) + "\n";
  }
  return s;
}

void CarTest::OnFrame() {
  if (engine::UIText* t = speedsLabel.get()) t->SetText(SpeedsText());
}

VAROKETT_COMPONENT(CarTest);

}  // namespace game
