#pragma once
// A first-run guide over a menu: an ordered list of steps, each of which can dim the
// screen, show a message box, put a transparent click-catcher over one real button and
// point a hand at it. Tapping the catcher performs that button's own click, and pressing
// the button any other way (keys, a pad) counts the same: the guide goes on. A step can
// also go on by itself after a wait. A guide runs once
// per save: it marks itself shown when it starts. While the button a step points at is off
// screen (the player went elsewhere), the step hides and waits for it.
//
// The dimming layer does not take pointers, so the rest of the menu stays usable; the
// catcher carries its target's caption (invisibly), so whatever names that button by its
// text reaches the catcher. A step's texts are language-table keys where the table has
// them, else shown as written.
#include <limits>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace game {

class MainMenuGuide;

// What a tap on a step's click-catcher does.
enum class gtType { None = 0, Button = 1, Toggle = 2, CustomEvent = 3 };
// Where the hand sits relative to what it points at; it is turned to point that way.
enum class PointHandPos { Bottom = 0, RightBottom = 1, LeftBottom = 2, Top = 3, Right = 4 };

// One step of a guide.
struct GuideInfo {
  bool delayShow = false;
  float delayTime = 0.0f;  // seconds before the step appears, when delayShow
  ::game::gtType gtType = ::game::gtType::None;
  engine::Ref<engine::Entity> target;  // the button the step points at, or none
  bool dynamicTarget = false;          // fetch the target from the guide's selector
  int dymaicIdx = 0;                   // the selector's index
  bool closeBg = false;                // no dimming at all
  bool showBg = true;                  // dim with bgColor (else a clear layer)
  engine::Color bgColor{0.0f, 0.0f, 0.0f, 0.6f};
  bool showMessageBox = true;
  std::string mainText;
  std::string outSideText;
  bool messageOffset = false;   // place the box relative to the target
  core::Vec3 messagePos{0.0f};  // layout units
  PointHandPos handpos = PointHandPos::Bottom;
  bool showHand = true;
  core::Vec3 handOffset{0.0f};             // layout units from the target (or the overlay's centre)
  bool showButton = true;                  // show the click-catcher
  engine::Ref<MainMenuGuide> guideCanvas;  // the guide this step belongs to
  bool autoNext = false;
  float waitTime = 0.0f;  // seconds before going on by itself, when autoNext

  template <class V>
  void Visit(V& v) {
    v("delayShow", delayShow);
    v("delayTime", delayTime);
    v("gtType", gtType);
    v("target", target);
    v("dynamicTarget", dynamicTarget);
    v("dymaicIdx", dymaicIdx);
    v("closeBg", closeBg);
    v("showBg", showBg);
    v("bgColor", bgColor);
    v("showMessageBox", showMessageBox);
    v("mainText", mainText);
    v("outSideText", outSideText);
    v("messageOffset", messageOffset);
    v("messagePos", messagePos);
    v("handpos", handpos);
    v("showHand", showHand);
    v("handOffset", handOffset);
    v("showButton", showButton);
    v("autoNext", autoNext);
    v("waitTime", waitTime);
  }
};

class MainMenuGuide : public engine::Component {
 public:
  static constexpr float kStartDelay = 0.1f;  // seconds before the first step (s)

  std::string GuideSaveKey;               // saved-settings key marking this guide as shown
  bool needPreGuide = false;              // other guides must have run first
  std::vector<std::string> preGuideKeys;  // their save keys
  engine::Ref<engine::UIImage> guideMask;
  engine::Ref<engine::UIRect> messageRoot;
  engine::Ref<engine::UIText> mainText;
  engine::Ref<engine::UIText> outSideText;
  engine::Ref<engine::UIRect> guideHand;  // its first child is the hand picture that turns
  engine::Ref<engine::UIButton> clickButton;
  std::vector<GuideInfo> guides;
  int guideIdx = 0;
  float waitTimer = std::numeric_limits<float>::max();
  bool onTimer = false;

  template <class V>
  void Visit(V& v) {
    v("GuideSaveKey", GuideSaveKey);
    v("needPreGuide", needPreGuide);
    v("preGuideKeys", preGuideKeys);
    v("guideMask", guideMask);
    v("messageRoot", messageRoot);
    v("mainText", mainText);
    v("outSideText", outSideText);
    v("guideHand", guideHand);
    v("clickButton", clickButton);
    v("guides", guides);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnDestroy() override;

  // Shows the step at guideIdx (hides the guide past the last step).
  void ShowGuide();
  // The click-catcher was tapped.
  void OnClickCatcher();
  // Appends a default step of this guide; the new number of steps.
  int CustomAddFunction();

  // Previews of one step's look, for authoring.
  void PrevFullMessage(const GuideInfo& step);
  void PrevMessageBox(const GuideInfo& step);
  void PrevClickBtn(const GuideInfo& step);
  void PrevGuideHand(const GuideInfo& step);

  // The hand picture's turn (degrees about the screen axis) for a hand position.
  static float HandAngle(PointHandPos pos);

 private:
  engine::Routine StartLater();
  engine::Routine ShowStep(int idx);
  void ApplyStep(const GuideInfo& step);
  void ApplyMask(const GuideInfo& step);
  void ApplyMessageBox(const GuideInfo& step);
  void ApplyClickButton(const GuideInfo& step, bool tinted);
  void ApplyHand(const GuideInfo& step);
  void HideParts();
  void FollowTarget();
  void ListenTo(const GuideInfo& step);
  void StopListening();
  static engine::UIButton* ButtonOf(const engine::Entity* target);
  void Next();
  // A point of the target (its pivot) in the overlay's layout units from its centre.
  core::Vec2 TargetPoint(const engine::Entity& target) const;
  float LayoutScale() const;

  bool stepShown_ = false;                  // the current step is on screen (or waits for its button)
  bool targetHidden_ = false;               // the current step's button is off screen
  engine::Ref<engine::UIButton> listened_;  // the current Button step's button
  core::Event::ListenerId listener_ = 0;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::gtType, {game::gtType::None, "None"}, {game::gtType::Button, "Button"},
                    {game::gtType::Toggle, "Toggle"}, {game::gtType::CustomEvent, "CustomEvent"});
VAROKETT_ENUM_NAMES(game::PointHandPos, {game::PointHandPos::Bottom, "Bottom"},
                    {game::PointHandPos::RightBottom, "RightBottom"}, {game::PointHandPos::LeftBottom, "LeftBottom"},
                    {game::PointHandPos::Top, "Top"}, {game::PointHandPos::Right, "Right"});
