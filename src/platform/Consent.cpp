/*
 * Leads the player from the consent panel to the scenes that follow. Agreement is remembered as a
 * saved key: PrivacyurlPanel skips its panel when the key exists, and otherwise waits for Agree or
 * Refuse. LoadNext is virtual, so OtherPP reuses the wiring and Agree but goes to the "Health"
 * scene. Health either waits out its notice or moves on at once, by the channel the bridge
 * reports. PrivacyPolicy and OpenYszc serve the document windows.
 */
#include "platform/Consent.h"

#include "core/Log.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/host/Links.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIFocusGroup.h"
#include "platform/Constant.h"
#include "platform/Widgets.h"
#include "platform/XiaoMiLoginMgr.h"

VAROKETT_COMPONENT(game::PrivacyurlPanel);
VAROKETT_COMPONENT(game::OtherPP);
VAROKETT_COMPONENT(game::PrivacyPolicy);
VAROKETT_COMPONENT(game::OpenYszc);
VAROKETT_COMPONENT(game::Health);

namespace game {

using widgets::OnClick;
using widgets::Show;

namespace {

constexpr int kTextLoadedLength = 100;  // a view holding more than this has its document

// A window closes with the back key too.
void CloseOnBack(const engine::Ref<engine::Entity>& window, engine::UIButton* first) {
  engine::Entity* w = window.get();
  if (w == nullptr) return;
  engine::UIFocusGroup& keys = widgets::FocusGroupOf(*w);
  // A first focus that is already set is kept.
  if (!keys.firstFocus) keys.firstFocus = first;
  // The handler copies the Ref, because the parameter is a reference that may not outlive this
  // call.
  keys.onBack.Add([window] { widgets::Show(window, false); });
}

void LoadByName(engine::Scene& scene, const std::string& name) { engine::SceneLoader::LoadSceneAsync(scene, name); }

}  // namespace

void PrivacyurlPanel::WireWindows() {
  OnClick(YSZCBtn, [this] { Show(YSZCWindows, true); });
  OnClick(CloseYSZ, [this] { Show(YSZCWindows, false); });
  OnClick(QDBtn, [this] { Show(QDWindows, true); });
  OnClick(CloseQD, [this] { Show(QDWindows, false); });
  CloseOnBack(YSZCWindows, CloseYSZ.get());
  CloseOnBack(QDWindows, CloseQD.get());
  OnClick(btnAgree, [this] { Agree(); });
  OnClick(btnRefuse, [this] { Refuse(); });
  OnClick(btnAgreementLink, [this] { OpenAgreementLink(); });
  // The back key on the panel itself refuses, as the system's back does on a phone.
  if (engine::Entity* panel = PrivacyPanel.get()) {
    engine::UIFocusGroup& keys = widgets::FocusGroupOf(*panel);
    if (!keys.firstFocus) keys.firstFocus = btnAgree;
    keys.onBack.Add([this] { Refuse(); });
  }
}

void PrivacyurlPanel::OnCreate() {
  WireWindows();
  // Only the key's existence counts, not its value.
  if (Serialization::HasKey(SaveKeys::kPrivacy)) {
    Show(PrivacyPanel, false);
    LoadNext();
    XiaoMiLoginMgr::Ensure(scene()).InitSDK();
    return;
  }
  Show(PrivacyPanel, true);
}

void PrivacyurlPanel::LoadNext() {
  const std::vector<std::string> names = engine::SceneList::Names();
  // The next scene is names[1], so with a list of one or none the error is logged and nothing is
  // loaded.
  if (names.size() < 2) {
    core::Log::Error("The scene list has no scene after the consent panel");
    return;
  }
  LoadByName(scene(), names[1]);
}

void PrivacyurlPanel::Agree() {
  // Saved before anything else, so the next launch finds the key and skips the panel.
  Serialization::SetString(SaveKeys::kPrivacy, SaveKeys::kPrivacyAccepted);
  LoadNext();
  Show(PrivacyPanel, false);
  XiaoMiLoginMgr& store = XiaoMiLoginMgr::Ensure(scene());
  // The SDK is initialised before it is told of the consent.
  store.InitSDK();
  store.XiaoMiAgreenPrivacy();
}

void PrivacyurlPanel::Refuse() { scene().Quit(); }

void PrivacyurlPanel::OpenAgreementLink() {
  if (agreementUrl.empty()) {
    core::Log::Warning("The consent panel has no agreement address");
    return;
  }
  engine::Links::Open(agreementUrl);
}

void OtherPP::OnCreate() {
  // The variant leaves the start-up decision to the scene: it only wires its buttons.
  WireWindows();
}

void OtherPP::LoadNext() { LoadByName(scene(), "Health"); }

std::string PrivacyPolicy::ResourcePath(TEXTTYPT type) {
  return std::string("Company/") + (type == TEXTTYPT::yinsi ? "yinsi" : "xieyi") + "_dc";
}

void PrivacyPolicy::OnEnable() {
  engine::UIText* text = content.get();
  // Text of length 100 or less counts as a placeholder and is replaced; at 101 the document is
  // taken as present. A failed load leaves the text alone, so the next enabling tries again.
  if (text == nullptr || text->text.size() > kTextLoadedLength) return;
  if (auto doc = engine::Resources::Load<engine::TextAsset>(ResourcePath(Type))) text->text = doc->text;
}

void OpenYszc::OnCreate() {
  if (auto* button = GetComponent<engine::UIButton>()) button->onClick.Add([this] { Show(yszc, true); });
}

bool Health::ShowsNotice(const std::string& channel) {
  return channel != "none" && channel != "overseas" && channel != "hwedu";
}

void Health::OnBegin() {
  Constant* bridge = Constant::instance();
  // Without a bridge the channel reads as "none", which skips the notice.
  const std::string channel = bridge != nullptr ? bridge->getChannel() : "none";
  if (!ShowsNotice(channel)) {
    Show(health, false);
    // The channel's language is only the first launch's: a player's own choice is kept.
    if (!Serialization::HasKey(SaveKeys::kLang)) {
      // For example, a first launch on "hwedu" skips the notice and saves Chinese.
      Serialization::SetString(SaveKeys::kLang,
                               channel == "overseas" ? SaveKeys::kLangEnglish : SaveKeys::kLangChinese);
    }
    LoadByName(scene(), NextScene);
    return;
  }
  Show(health, true);
  // The wait runs as a routine, so this call returns while the notice stays up.
  StartRoutine(LoadLater());
}

engine::Routine Health::LoadLater() {
  co_await engine::Seconds(showSeconds);
  LoadByName(scene(), NextScene);
}

}  // namespace game
