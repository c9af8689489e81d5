#pragma once
// The screens before the game proper: the privacy-policy and user-agreement consent panel
// (first launch only), the document views, and the healthy-gaming notice.
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"

namespace game {

// The consent panel of the first scene. Once agreed ("Privacy" saved), later launches go
// straight on to the next scene and start the store SDK.
class PrivacyurlPanel : public engine::Component {
 public:
  engine::Ref<engine::Entity> PrivacyPanel;  // the consent panel
  engine::Ref<engine::Entity> YSZCWindows;   // the privacy-policy window
  engine::Ref<engine::UIButton> YSZCBtn;     // opens it
  engine::Ref<engine::UIButton> CloseYSZ;    // closes it
  engine::Ref<engine::Entity> QDWindows;     // the user-agreement window
  engine::Ref<engine::UIButton> QDBtn;
  engine::Ref<engine::UIButton> CloseQD;
  engine::Ref<engine::UIButton> btnAgree;
  engine::Ref<engine::UIButton> btnRefuse;
  engine::Ref<engine::UIButton> btnAgreementLink;  // the agreement's web page
  std::string agreementUrl;                        // its address (configuration)

  template <class V>
  void Visit(V& v) {
    v("PrivacyPanel", PrivacyPanel);
    v("YSZCWindows", YSZCWindows);
    v("YSZCBtn", YSZCBtn);
    v("CloseYSZ", CloseYSZ);
    v("QDWindows", QDWindows);
    v("QDBtn", QDBtn);
    v("CloseQD", CloseQD);
    v("btnAgree", btnAgree);
    v("btnRefuse", btnRefuse);
    v("btnAgreementLink", btnAgreementLink);
    v("agreementUrl", agreementUrl);
  }

  void OnCreate() override;

  void Agree();
  void Refuse();
  void OpenAgreementLink();

 protected:
  // Where agreeing leads: the scene with build index 1.
  virtual void LoadNext();
  void WireWindows();
};

// The same panel in another build: agreeing leads to the "Health" scene.
class OtherPP : public PrivacyurlPanel {
 public:
  void OnCreate() override;

 protected:
  void LoadNext() override;
};

// A document view: fills its text from "Company/<type>_dc" the first time it is shown.
class PrivacyPolicy : public engine::Component {
 public:
  enum class TEXTTYPT { yinsi = 0, xieyi = 1 };
  TEXTTYPT Type = TEXTTYPT::yinsi;
  engine::Ref<engine::UIText> content;

  template <class V>
  void Visit(V& v) {
    v("Type", Type);
    v("content", content);
  }

  void OnEnable() override;
  static std::string ResourcePath(TEXTTYPT type);
};

// A button that opens a window.
class OpenYszc : public engine::Component {
 public:
  engine::Ref<engine::Entity> yszc;

  template <class V>
  void Visit(V& v) {
    v("yszc", yszc);
  }

  void OnCreate() override;
};

// The healthy-gaming notice: shown for three seconds on channels that need it; on the
// others the next scene follows at once and the language is chosen by the channel.
class Health : public engine::Component {
 public:
  engine::Ref<engine::Entity> health;  // the notice
  std::string NextScene = "Logo";
  float showSeconds = 3.0f;  // how long the notice stays (s)

  template <class V>
  void Visit(V& v) {
    v("health", health);
    v("NextScene", NextScene);
    v("showSeconds", showSeconds);
  }

  void OnBegin() override;
  // Channels without the notice.
  static bool ShowsNotice(const std::string& channel);

 private:
  engine::Routine LoadLater();
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::PrivacyPolicy::TEXTTYPT, {game::PrivacyPolicy::TEXTTYPT::yinsi, "yinsi"},
                    {game::PrivacyPolicy::TEXTTYPT::xieyi, "xieyi"});
