/*
 * Offers two rewards for watching a video, coins and one locked car. On creation it picks the car
 * from the player's list, decides which buttons show, and wires each to a handler that opens a
 * video through the platform bridge. The reward itself is granted in the video's callback, so a
 * tap alone changes nothing.
 */
#include "garage/ReWardBtns.h"

#include "core/Log.h"
#include "data/Cars.h"
#include "data/Serialization.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Reflection.h"
#include "garage/UIMain.h"
#include "platform/Constant.h"
#include "vehicle/CarInfo.h"

VAROKETT_COMPONENT(game::ReWardBtns);

namespace game {

namespace {
void ShowButton(const engine::Ref<engine::UIButton>& b, bool shown) {
  if (engine::UIButton* button = b.get()) button->entity().SetActive(shown);
}

// Prefers the name in the template's CarInfo, then the template's own name; without a template it
// is empty.
std::string NameOf(const PlayerCar& car) {
  const engine::EntityTemplate* t = car.carTemplate.shared().get();
  if (t == nullptr) return {};
  const CarInfo* info = t->GetComponent<CarInfo>();
  return info != nullptr ? info->carName : t->name();
}
}  // namespace

void ReWardBtns::OnCreate() {
  ShowButton(reWardCoinBtn, true);
  // Must come before the car button is shown, since that depends on carIdx. The search runs just
  // once, so after a grant no further car is offered until this component is created again.
  FindOfferedCar();
  ShowButton(reWardCarBtn, carIdx >= 0);
  Constant* bridge = Constant::instance();
  if (bridge == nullptr || !bridge->getReward()) {
    ShowButton(reWardCoinBtn, false);
    ShowButton(reWardCarBtn, false);
  }
  if (engine::UIButton* b = reWardCoinBtn.get()) b->onClick.Add([this] { RewardCoins(); });
  if (engine::UIButton* b = reWardCarBtn.get()) b->onClick.Add([this] { RewardCar(); });
}

// The first car is every player's from the start; the offer is the first locked one after it.
void ReWardBtns::FindOfferedCar() {
  carIdx = -1;
  carName.clear();
  const Cars* cars = Cars::I();
  if (cars == nullptr) return;
  for (size_t i = 0; i < cars->playerCars.size(); ++i) {
    const PlayerCar& car = cars->playerCars[i];
    const std::string name = NameOf(car);
    core::Log::Info("车辆信息：" + name);
    const int id = car.saveID();
    // The loop goes on after a match to log the remaining names, so carIdx < 0 keeps the first.
    // With save ids 0, 1, 2 and only 2 locked, carIdx becomes 2.
    if (carIdx < 0 && i >= 1 && id >= 0 && Cars::CarLocked(id)) {
      carIdx = id;
      carName = name;
    }
  }
}

void ReWardBtns::RewardCoins() {
  Constant* bridge = Constant::instance();
  if (bridge == nullptr) return;
  // Captures nothing of this component, so the grant does not depend on the menu still existing.
  bridge->openVideo([] {
    Serialization::AddCoins(kRewardCoins);
    if (UIMain* menu = UIMain::I()) menu->SetMoneyUI();
    if (Constant* b = Constant::instance()) b->showTip("已获得1500金币!");
  });
}

void ReWardBtns::RewardCar() {
  Constant* bridge = Constant::instance();
  if (bridge == nullptr || carIdx < 0) return;
  // The video may end after this menu is gone: the reward is kept by value.
  bridge->openVideo([self = engine::Ref<ReWardBtns>(this), id = carIdx, name = carName] {
    if (ReWardBtns* menu = self.get()) ShowButton(menu->reWardCarBtn, false);
    Cars::CarUnlock(id);
    if (Constant* b = Constant::instance()) b->showTip("已获得新车:" + name);
  });
}

}  // namespace game
