#pragma once
// A menu button that the store channel and the player's age rating show or hide, and
// whose press goes to the publisher bridge: rewarded video, more games, the privacy page,
// customer service, exit, the age-rating badge and button, and the language switch.
// The button is decided once, when it first becomes active. The purchase button (ORDER)
// belongs to a feature this game does not have: it stays hidden.
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class ButtonMgr : public engine::Component {
 public:
  enum class BTN { REWARD = 0, ORDER = 1, MOREGAME = 2, YINSI = 3, KEFU = 4, EXIT = 5, AGE = 6, LANG = 7, AgeBt = 8 };

  BTN name = BTN::EXIT;
  // Customer-service addresses; one is offered at random.
  std::vector<std::string> kefuAddresses = {
      "kefu01@varokett.example", "kefu02@varokett.example", "kefu03@varokett.example", "kefu04@varokett.example",
      "kefu05@varokett.example", "kefu06@varokett.example", "kefu07@varokett.example", "kefu08@varokett.example",
      "kefu09@varokett.example", "kefu10@varokett.example"};

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("kefuAddresses", kefuAddresses);
  }

  static constexpr const char* kAgeSprites = "My/Textrues/";  // + the age number

  void OnBegin() override;

  // Whether the button shows for that channel, age rating and rewarded-video offer.
  static bool Shown(BTN button, const std::string& channel, int age, bool reward);
  void OnClick();

 private:
  void ShowAgeBadge(int age);
  void ShowAgeSprite(engine::Entity& on, int age);
  void ToggleLanguage();
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::ButtonMgr::BTN, {game::ButtonMgr::BTN::REWARD, "REWARD"},
                    {game::ButtonMgr::BTN::ORDER, "ORDER"}, {game::ButtonMgr::BTN::MOREGAME, "MOREGAME"},
                    {game::ButtonMgr::BTN::YINSI, "YINSI"}, {game::ButtonMgr::BTN::KEFU, "KEFU"},
                    {game::ButtonMgr::BTN::EXIT, "EXIT"}, {game::ButtonMgr::BTN::AGE, "AGE"},
                    {game::ButtonMgr::BTN::LANG, "LANG"}, {game::ButtonMgr::BTN::AgeBt, "AgeBt"});
