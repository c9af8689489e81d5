/*
 * Runs the guide's steps one at a time. OnBegin decides whether the guide runs at all; after a
 * short delay ShowGuide starts ShowStep for guideIdx, which settles the target, the timer and the
 * button listener and then lays out the parts. A press of the step's button, a tap on the catcher
 * or the timer running out ends the step, and all of them meet in Next, which raises guideIdx and
 * calls ShowGuide again. Meanwhile stepShown_ and targetHidden_ tell OnFrame when to hide the
 * parts and when to lay them out anew.
 */
#include "menu/MainMenuGuide.h"

#include <algorithm>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UICanvas.h"
#include "menu/DyamicElmentSelector.h"
#include "platform/LocalizationManager.h"

namespace game {

VAROKETT_COMPONENT(MainMenuGuide);

namespace {

constexpr engine::Color kClear{1.0f, 1.0f, 1.0f, 0.0f};
constexpr engine::Color kPreviewTint{0.2f, 0.0f, 0.0f, 0.5f};  // shows the catcher while authoring

template <class T>
void ShowPart(const engine::Ref<T>& part, bool shown) {
  if (T* p = part.get()) p->entity().SetActive(shown);
}

// The rectangle's pivot in screen coordinates: x 100, width 200 and pivot 0.5 give 200.
core::Vec2 PivotPoint(const engine::UIRect& r) {
  const core::Rect& s = r.screenRect();
  return {s.x + s.width * r.pivot.x, s.y + s.height * r.pivot.y};
}

}  // namespace

float MainMenuGuide::HandAngle(PointHandPos pos) {
  switch (pos) {
    case PointHandPos::Bottom: return 0.0f;
    case PointHandPos::RightBottom: return 45.0f;
    case PointHandPos::LeftBottom: return -45.0f;
    case PointHandPos::Top: return 180.0f;
    case PointHandPos::Right: return 90.0f;
  }
  // Reached only by a value outside the enum; the hand then stays unturned.
  return 0.0f;
}

void MainMenuGuide::OnDestroy() { StopListening(); }

void MainMenuGuide::OnCreate() {
  // Visit leaves guideCanvas out, so each step's link back to its guide is set here.
  for (GuideInfo& step : guides) step.guideCanvas = engine::Ref<MainMenuGuide>(this);
  if (engine::UIButton* catcher = clickButton.get()) catcher->onClick.Add([this] { OnClickCatcher(); });
}

void MainMenuGuide::OnBegin() {
  const bool preGuidesMissing =
      needPreGuide && std::any_of(preGuideKeys.begin(), preGuideKeys.end(),
                                  [](const std::string& key) { return !Serialization::HasKey(key); });
  // A guide whose earlier guides have not all run goes away without writing its own key, so it can
  // still run another time.
  if (preGuidesMissing || Serialization::HasKey(GuideSaveKey)) {
    scene().Destroy(entity());
    return;
  }
  // The key is written before the first step appears, so a guide left halfway does not start
  // again.
  Serialization::SetString(GuideSaveKey, SaveKeys::kGuideShown);
  // Keeps the parts out of sight during the start delay.
  HideParts();
  StartRoutine(StartLater());
}

engine::Routine MainMenuGuide::StartLater() {
  co_await engine::Seconds(kStartDelay);
  ShowGuide();
}

void MainMenuGuide::OnFrame() {
  FollowTarget();
  if (!onTimer || targetHidden_) return;  // a step waiting for its button does not count down
  waitTimer -= clock().deltaTime;
  if (waitTimer <= 0.0f) Next();
}

// While the button a step points at is off screen (another screen is open, or it is hidden
// for now), the step's parts hide with it; they come back with the button.
void MainMenuGuide::FollowTarget() {
  if (!stepShown_ || guideIdx >= static_cast<int>(guides.size())) return;
  const GuideInfo& step = guides[static_cast<size_t>(guideIdx)];
  const engine::Entity* target = step.target.get();
  // A step without a target never counts as hidden.
  const bool hidden = target != nullptr && !target->activeInHierarchy();
  // Acts only on a change, so the layout is not redone every frame.
  if (hidden == targetHidden_) return;
  targetHidden_ = hidden;
  if (hidden) {
    HideParts();
    // HideParts has just cleared stepShown_; without setting it again the early return above would
    // stop the checks and the step would never come back.
    stepShown_ = true;
  } else {
    ApplyStep(step);
  }
}

// Clears everything the previous step left (listener, timer, a ShowStep still waiting out its
// delay) before starting the next, so an old step cannot appear over or advance the new one. With
// guideIdx past the end, or with no steps, the guide's entity is switched off.
void MainMenuGuide::ShowGuide() {
  StopListening();
  onTimer = false;
  waitTimer = std::numeric_limits<float>::max();
  stepShown_ = false;
  StopRoutine("ShowStep");
  if (guideIdx >= static_cast<int>(guides.size())) {
    entity().SetActive(false);
    return;
  }
  entity().SetActive(true);
  StartRoutine("ShowStep", ShowStep(guideIdx));
}

engine::Routine MainMenuGuide::ShowStep(int idx) {
  GuideInfo& step = guides[static_cast<size_t>(idx)];
  co_await engine::Seconds(step.delayShow ? step.delayTime : 0.0f);
  // The target is fetched after the delay, when list items may have been made, and before ListenTo
  // and the layout, which both read it. Without a selector it becomes null and the step is laid
  // out as one with no target.
  if (step.dynamicTarget) {
    const auto* selector = GetComponent<DyamicElmentSelector>();
    step.target = engine::Ref<engine::Entity>(selector != nullptr ? selector->GetTarget(step.dymaicIdx) : nullptr);
  }
  waitTimer = step.waitTime;
  onTimer = step.autoNext;
  ListenTo(step);
  stepShown_ = true;
  const engine::Entity* target = step.target.get();
  targetHidden_ = target != nullptr && !target->activeInHierarchy();
  // With the target off screen nothing is laid out yet; FollowTarget does it once the target is
  // active.
  if (!targetHidden_) ApplyStep(step);
}

// A Button step's button pressed any way at all (the catcher, keys, a pad) moves the guide on.
void MainMenuGuide::ListenTo(const GuideInfo& step) {
  if (step.gtType != ::game::gtType::Button) return;
  // With no button found nothing is listened to, and a tap on the catcher moves the guide on
  // directly.
  engine::UIButton* button = ButtonOf(step.target.get());
  if (button == nullptr) return;
  listened_ = engine::Ref<engine::UIButton>(button);
  listener_ = button->onClick.Add([this] {
    HideParts();
    StopListening();
    Next();
  });
}

void MainMenuGuide::StopListening() {
  // The id belongs to the button in listened_, so the two are used together; calling this with
  // nothing listened to does nothing.
  if (engine::UIButton* button = listened_.get()) button->onClick.Remove(listener_);
  listened_ = {};
}

engine::UIButton* MainMenuGuide::ButtonOf(const engine::Entity* target) {
  if (target == nullptr) return nullptr;
  // A list item's button may sit on a child of the item the step points at.
  if (auto* own = target->GetComponent<engine::UIButton>()) return own;
  return target->GetComponentInChildren<engine::UIButton>();
}

void MainMenuGuide::ApplyStep(const GuideInfo& step) {
  ApplyMask(step);
  ApplyMessageBox(step);
  ApplyClickButton(step, false);
  ApplyHand(step);
}

void MainMenuGuide::ApplyMask(const GuideInfo& step) {
  engine::UIImage* mask = guideMask.get();
  if (mask == nullptr) return;
  mask->entity().SetActive(true);
  // A clear colour rather than an inactive layer when showBg is off; closeBg below switches the
  // layer off whatever showBg says.
  mask->color = step.showBg ? step.bgColor : kClear;
  mask->raycastTarget = false;
  if (step.closeBg) mask->entity().SetActive(false);
}

void MainMenuGuide::ApplyMessageBox(const GuideInfo& step) {
  engine::UIRect* box = messageRoot.get();
  if (box == nullptr) return;
  box->entity().SetActive(step.showMessageBox);
  const LocalizationManager& words = LocalizationManager::GetInstance();
  if (engine::UIText* t = mainText.get()) t->SetText(words.Text(step.mainText, step.mainText));
  if (engine::UIText* t = outSideText.get()) t->SetText(words.Text(step.outSideText, step.outSideText));
  const core::Vec2 offset(step.messagePos.x, step.messagePos.y);
  if (const engine::Entity* target = step.target.get(); target != nullptr && step.messageOffset) {
    // TargetPoint measures from the overlay's centre, so the anchors must be centred too. Without
    // messageOffset the box keeps the anchors it has, and messagePos counts from those.
    box->anchorMin = box->anchorMax = {0.5f, 0.5f};
    box->anchoredPosition = TargetPoint(*target) + offset;
  } else {
    box->anchoredPosition = offset;
  }
}

void MainMenuGuide::ApplyClickButton(const GuideInfo& step, bool tinted) {
  engine::UIButton* catcher = clickButton.get();
  if (catcher == nullptr) return;
  catcher->entity().SetActive(step.showButton);
  if (auto* look = catcher->GetComponent<engine::UIImage>()) look->color = tinted ? kPreviewTint : kClear;
  auto* r = catcher->GetComponent<engine::UIRect>();
  auto* caption = catcher->entity().GetComponentInChildren<engine::UIText>(true);
  const engine::Entity* target = step.target.get();
  const engine::UIRect* targetRect = target != nullptr ? target->GetComponent<engine::UIRect>() : nullptr;
  if (caption != nullptr) {
    const auto* shown = target != nullptr ? target->GetComponentInChildren<engine::UIText>() : nullptr;
    caption->SetText(shown != nullptr ? shown->text : std::string());
    caption->color = kClear;
  }
  if (r == nullptr) return;
  // With no target rectangle to cover, the catcher is stretched instead, and its anchors and size
  // are not set below.
  if (targetRect == nullptr) {
    r->Stretch();
    return;
  }
  const float scale = LayoutScale();
  r->anchorMin = r->anchorMax = {0.5f, 0.5f};
  // The catcher takes the target's pivot because TargetPoint gives the place of that pivot; with
  // another pivot the two rectangles would not line up.
  r->pivot = targetRect->pivot;
  // Screen size is turned into layout units: a target 300 wide on screen at scale 1.5 gives 200.
  r->sizeDelta = {targetRect->screenRect().width / scale, targetRect->screenRect().height / scale};
  r->anchoredPosition = TargetPoint(*target);
}

void MainMenuGuide::ApplyHand(const GuideInfo& step) {
  engine::UIRect* hand = guideHand.get();
  if (hand == nullptr) return;
  hand->entity().SetActive(step.showHand);
  const core::Vec2 offset(step.handOffset.x, step.handOffset.y);
  hand->anchorMin = hand->anchorMax = {0.5f, 0.5f};
  const engine::Entity* target = step.target.get();
  // Without a target handOffset counts from the overlay's centre.
  hand->anchoredPosition = target != nullptr ? TargetPoint(*target) + offset : offset;
  const auto& children = hand->transform().children();
  // Only the picture turns, so the position set on the hand itself is unaffected.
  if (!children.empty()) children.front()->SetLocalEulerAngles({0.0f, 0.0f, HandAngle(step.handpos)});
}

// Also clears stepShown_, which stops FollowTarget until a step is shown again.
void MainMenuGuide::HideParts() {
  if (engine::UIImage* mask = guideMask.get()) mask->entity().SetActive(false);
  ShowPart(messageRoot, false);
  ShowPart(clickButton, false);
  ShowPart(guideHand, false);
  stepShown_ = false;
}

void MainMenuGuide::OnClickCatcher() {
  if (guideIdx >= static_cast<int>(guides.size())) return;
  HideParts();
  // The target's own click moves the guide on through its listener.
  if (engine::UIButton* button = listened_.get(); button != nullptr && button->IsInteractable()) {
    button->onClick.Invoke();
    return;
  }
  StopListening();
  Next();
}

// guideIdx may go one past the last step; ShowGuide takes that as the end.
void MainMenuGuide::Next() {
  ++guideIdx;
  ShowGuide();
}

int MainMenuGuide::CustomAddFunction() {
  GuideInfo step;
  step.guideCanvas = engine::Ref<MainMenuGuide>(this);
  guides.push_back(std::move(step));
  // This is the new count, not the index: adding to two steps returns 3, and the new step is at
  // index 2.
  return static_cast<int>(guides.size());
}

// Same layout as ApplyStep, but the catcher is tinted so that its area can be seen.
void MainMenuGuide::PrevFullMessage(const GuideInfo& step) {
  ApplyMask(step);
  ApplyMessageBox(step);
  ApplyClickButton(step, true);
  ApplyHand(step);
}
void MainMenuGuide::PrevMessageBox(const GuideInfo& step) { ApplyMessageBox(step); }
void MainMenuGuide::PrevClickBtn(const GuideInfo& step) { ApplyClickButton(step, true); }
void MainMenuGuide::PrevGuideHand(const GuideInfo& step) { ApplyHand(step); }

float MainMenuGuide::LayoutScale() const {
  const auto* own = GetComponent<engine::UIRect>();
  const engine::UICanvas* canvas = own != nullptr ? own->canvas() : nullptr;
  const float scale = canvas != nullptr ? canvas->scaleFactor() : 1.0f;
  // TargetPoint and ApplyClickButton divide by this, so a zero or negative scale is replaced by 1.
  return scale > 0.0f ? scale : 1.0f;
}

core::Vec2 MainMenuGuide::TargetPoint(const engine::Entity& target) const {
  const auto* own = GetComponent<engine::UIRect>();
  const auto* r = target.GetComponent<engine::UIRect>();
  if (own == nullptr || r == nullptr) return core::Vec2(0.0f);
  // A pivot at x 960 with the overlay's centre at 640 and scale 2 gives 160 layout units to the
  // right. If either side has no UIRect the result is the centre itself.
  return (PivotPoint(*r) - own->screenRect().center()) / LayoutScale();
}

}  // namespace game
