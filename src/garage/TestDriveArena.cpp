/*
 * On start, clones the selected car at the spawn point, takes off its race components and hands it
 * to the on-screen controls and the cameras; a second, independent component throws cubes on a
 * timer. The car is fully prepared before controls and cameras receive it.
 */
#include "garage/TestDriveArena.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "camera/PlayerCameraManager.h"
#include "damage/GameHealth.h"
#include "data/Cars.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"

VAROKETT_COMPONENT(game::TestDrive);
VAROKETT_COMPONENT(game::TestDriveSpawnCube);

namespace game {

namespace {
// A test-drive car is driven but not raced.
constexpr std::array<std::string_view, 3> kNotRaced = {"WaypointArrow", "Statistics", "ProgressTracker"};
}  // namespace

void TestDrive::OnBegin() {
  const Cars* catalogue = Cars::I();
  const engine::EntityTemplate* t = catalogue != nullptr ? catalogue->GetPlayerCar(Cars::GetSelectedCarID()) : nullptr;
  if (t == nullptr) return;
  // Without a spawn point the car appears where this object stands.
  const engine::Transform* at = spawnPoint ? &spawnPoint->transform() : &transform();
  engine::Entity* made = engine::Clone(*t, at->position(), at->rotation());
  if (made == nullptr) return;
  car = made;
  made->SetTag("Player");
  // Gathered first and destroyed afterwards, so the search result is not walked while components
  // vanish.
  std::vector<engine::Component*> doomed;
  for (engine::Component* c : made->GetComponentsInChildren<engine::Component>(true)) {
    if (std::find(kNotRaced.begin(), kNotRaced.end(), c->type().name) != kNotRaced.end()) doomed.push_back(c);
  }
  for (engine::Component* c : doomed) scene().DestroyNow(*c);
  auto* cc = made->GetComponent<Mox_CarControllerV3>();
  if (cc != nullptr) {
    cc->canControl = true;
    cc->runEngineAtAwake = false;
  }
  if (auto* health = made->GetComponent<GameHealth>()) health->invincible = true;
  if (auto* info = made->GetComponent<CarInfo>()) info->ApplyCustomization();
  EnsureCarPlayer(*made);
  // The controls need a controller to work on, whereas the cameras follow the car even without
  // one.
  if (MobileControls* hud = MobileControls::I(); hud != nullptr && cc != nullptr) hud->Setup(cc);
  if (PlayerCameraManager* cameras = PlayerCameraManager::I()) cameras->SetPlayerCar(*made);
}

void TestDriveSpawnCube::OnFrame() {
  timer += clock().deltaTime;
  // Time beyond the cooldown is dropped, not carried over: with a cooldown of 1 s and frames of
  // 0.3 s, a cube comes every 1.2 s.
  if (timer <= cooldown) return;
  timer = 0.0f;
  const engine::EntityTemplate* t = cube.get();
  if (t == nullptr) return;
  engine::Entity* c = engine::Clone(*t, transform().position(), transform().rotation());
  if (c == nullptr) return;
  // The delayed removal bounds the number of cubes: with the default 5 s lifetime and 1 s
  // cooldown, about five exist at once.
  scene().Destroy(*c, despawnAfter);
  if (auto* body = c->GetComponent<engine::Rigidbody>()) body->SetVelocity(startVelocity);
}

}  // namespace game
