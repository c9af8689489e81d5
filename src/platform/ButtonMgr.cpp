/*
 * Decides whether a menu button stays on screen and sends its press to the matching action.
 * OnBegin asks the shared Constant bridge for the channel, age rating and reward offer, lets Shown
 * judge them, and either hides the object or dresses the age buttons and hooks up the press.
 * OnClick looks the bridge up again at press time. The language switch is handled here, through
 * the saved setting and LocalizationManager.
 */
#include "platform/ButtonMgr.h"

#include "core/Log.h"
#include "core/Random.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/render/Texture.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "platform/Constant.h"
#include "platform/LocalizationManager.h"

VAROKETT_COMPONENT(game::ButtonMgr);

namespace game {

namespace {
constexpr int kAdultAge = 18;
engine::Entity* Child(engine::Entity& e, const char* name) {
  engine::Transform* t = e.transform().Find(name);
  return t != nullptr ? &t->entity() : nullptr;
}
}  // namespace

// The answer depends on the arguments alone. For channel "oppo" and age 8, MOREGAME, YINSI, KEFU,
// EXIT and AGE show, while LANG and AgeBt stay hidden.
bool ButtonMgr::Shown(BTN button, const std::string& channel, int age, bool reward) {
  switch (button) {
    case BTN::REWARD: return reward;
    case BTN::ORDER: return false;
    case BTN::MOREGAME: return channel == "oppo";
    case BTN::YINSI: return channel != "none" && channel != "overseas";
    case BTN::KEFU: return channel == "oppo" || channel == "vivo" || channel == "hwedu";
    case BTN::EXIT: return true;
    case BTN::AGE: return channel != "overseas";
    case BTN::LANG: return channel == "hw";
    case BTN::AgeBt: return (channel == "hwiaa" || channel == "hw") && age != kAdultAge;
  }
  // Reached only by a value outside the enumerators, which hides the button.
  return false;
}

void ButtonMgr::OnBegin() {
  Constant* bridge = Constant::instance();
  if (bridge == nullptr) {
    core::Log::Warning("ButtonMgr: no publisher bridge; the button stays hidden");
    entity().SetActive(false);
    return;
  }
  const std::string channel = bridge->getChannel();
  const int age = bridge->getAge();
  // Hiding returns before the press is wired, so a hidden button gets no listener from here.
  if (!Shown(name, channel, age, bridge->getReward())) {
    entity().SetActive(false);
    return;
  }
  if (name == BTN::AGE) ShowAgeBadge(age);
  if (name == BTN::AgeBt) ShowAgeSprite(entity(), age);
  if (auto* b = GetComponent<engine::UIButton>()) b->onClick.Add([this] { OnClick(); });
}

// Adults see the badge's text; younger ratings the badge picture of their age.
void ButtonMgr::ShowAgeBadge(int age) {
  engine::Entity* img = Child(entity(), "img");
  engine::Entity* text = Child(entity(), "Text");
  // Age 18 keeps the text and hides the picture; age 8 hides the text and loads "My/Textrues/8".
  if (age > 17) {
    if (img != nullptr) img->SetActive(false);
    return;
  }
  if (text != nullptr) text->SetActive(false);
  if (img != nullptr) ShowAgeSprite(*img, age);
}

void ButtonMgr::ShowAgeSprite(engine::Entity& on, int age) {
  auto* image = on.GetComponent<engine::UIImage>();
  if (image == nullptr) return;
  const std::string path = kAgeSprites + std::to_string(age);
  engine::AssetRef<engine::Texture> sprite(path);
  if (!sprite) return;  // logged by the loader; the picture stays as it was
  image->texture = sprite;
}

void ButtonMgr::OnClick() {
  Constant* bridge = Constant::instance();
  if (bridge == nullptr) return;
  switch (name) {
    case BTN::AGE:
    case BTN::AgeBt: bridge->clickAge(); break;
    case BTN::EXIT: bridge->exit(); break;
    case BTN::YINSI: bridge->clickYS(); break;
    case BTN::MOREGAME: bridge->moreGame(); break;
    case BTN::LANG: ToggleLanguage(); break;
    case BTN::REWARD: bridge->openVideo([] { core::Log::Info("激励回调成功"); }); break;
    case BTN::KEFU: {
      core::Log::Info("ClickKF");
      // An empty list has no index to draw, so the press does nothing beyond the log line.
      if (kefuAddresses.empty()) break;
      const int i = core::Random::Range(0, static_cast<int>(kefuAddresses.size()));
      bridge->openDialog("客服邮箱：", kefuAddresses[static_cast<size_t>(i)]);
      break;
    }
    case BTN::ORDER: break;
  }
}

void ButtonMgr::ToggleLanguage() {
  const std::string saved = Serialization::GetString(SaveKeys::kLang);
  // Any saved value other than Chinese, English included, switches to Chinese.
  const std::string next =
      saved == LocalizationManager::chinese ? LocalizationManager::english : LocalizationManager::chinese;
  Serialization::SetString(SaveKeys::kLang, next);
  // Updates the language in memory, which the saved value alone would not change once the manager
  // exists.
  LocalizationManager::GetInstance().setLang(next);
}

}  // namespace game
