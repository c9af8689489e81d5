/*
 * Draws a toast, a one-button dialog and a placeholder video in code, and runs their timers.
 * OnCreate builds all three hidden; the Show and Open methods then fill in the texts, reset the
 * timers and activate a screen. OnFrame counts the toast and the video down in unscaled time, so
 * they go on while game time is slowed or stopped. The dialog has no timer and stays until its
 * button or the back key closes it. The video's callback is held until the countdown ends or the
 * video is closed.
 */
#include "platform/PlatformScreens.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIFocusGroup.h"
#include "engine/ui/UIRect.h"
#include "platform/ScreenReport.h"
#include "platform/Widgets.h"

VAROKETT_COMPONENT(game::PlatformScreens);

namespace game {

namespace {

const core::Vec2 kCentre{0.5f, 0.5f};
const core::Vec2 kBottom{0.5f, 0.0f};

// Starts hidden, and carries its own ScreenReport so that its texts are reported separately from
// the other screens.
engine::Entity& Screen(engine::Transform& canvas, const std::string& name) {
  engine::Entity& e = widgets::Fill(canvas, name);
  e.AddComponent<ScreenReport>();
  e.SetActive(false);
  return e;
}

}  // namespace

void PlatformScreens::OnCreate() { Build(); }

// Has to run before the other methods, which use the stored references without checking them.
void PlatformScreens::Build() {
  engine::Transform& root = transform();
  using widgets::Label;
  using widgets::Paint;
  using widgets::Rect;

  engine::Entity& tip = Screen(root, "Toast");
  engine::Entity& plate = Rect(tip.transform(), "Plate", kBottom, {0.0f, 110.0f}, {640.0f, 64.0f});
  Paint(plate, {0.0f, 0.0f, 0.0f, 0.75f});
  tipText_ = &Label(widgets::Fill(plate.transform(), "Text"), "", 26);
  tip_ = &tip;

  engine::Entity& dialog = Screen(root, "Dialog");
  Paint(dialog, {0.0f, 0.0f, 0.0f, 0.5f}, true);
  engine::Entity& box = Rect(dialog.transform(), "Panel", kCentre, {0.0f, 0.0f}, {560.0f, 320.0f});
  Paint(box, widgets::kPanel);
  dialogTitle_ = &Label(Rect(box.transform(), "Title", {0.5f, 1.0f}, {0.0f, -40.0f}, {520.0f, 50.0f}), "", 34);
  dialogText_ = &Label(Rect(box.transform(), "Text", kCentre, {0.0f, 10.0f}, {500.0f, 140.0f}), "", 24);
  dialogText_->wrap = true;
  engine::UIButton& ok =
      widgets::Button(box.transform(), "OK", "确定", kBottom, {0.0f, 50.0f}, {220.0f, 60.0f}, widgets::kButton);
  // The handler reads dialog_ when clicked, by which time the assignment below has been made.
  ok.onClick.Add([this] { dialog_->SetActive(false); });
  auto& dialogKeys = dialog.AddComponent<engine::UIFocusGroup>();
  dialogKeys.firstFocus = &ok;
  dialogKeys.onBack.Add([this] { dialog_->SetActive(false); });
  dialog_ = &dialog;

  engine::Entity& video = Screen(root, "Video");
  Paint(video, {0.02f, 0.02f, 0.03f, 1.0f}, true);
  Label(Rect(video.transform(), "Title", kCentre, {0.0f, 120.0f}, {900.0f, 70.0f}), "视频广告", 48);
  Label(Rect(video.transform(), "Hint", kCentre, {0.0f, 40.0f}, {900.0f, 50.0f}), "看完视频即可领取奖励", 28);
  engine::Entity& track = Rect(video.transform(), "Track", kCentre, {0.0f, -40.0f}, {600.0f, 16.0f});
  Paint(track, {1.0f, 1.0f, 1.0f, 0.15f});
  engine::Entity& bar = widgets::Fill(track.transform(), "Bar");
  videoBar_ = &Paint(bar, {1.0f, 0.82f, 0.25f, 1.0f});
  videoBar_->fillMethod = engine::UIFillMethod::Horizontal;
  videoBar_->fillAmount = 0.0f;
  videoLeft_ = &Label(Rect(video.transform(), "Left", kCentre, {0.0f, -90.0f}, {600.0f, 40.0f}), "", 24);
  engine::UIButton& close = widgets::Button(video.transform(), "Close", "关闭", {1.0f, 1.0f}, {-100.0f, -50.0f},
                                            {160.0f, 56.0f}, widgets::kButtonDark);
  close.onClick.Add([this] { CloseVideo(); });
  auto& videoKeys = video.AddComponent<engine::UIFocusGroup>();
  videoKeys.firstFocus = &close;
  videoKeys.onBack.Add([this] { CloseVideo(); });
  video_ = &video;
}

// A toast that is still up takes the new text and gets its full time again.
void PlatformScreens::ShowTip(const std::string& text) {
  tipText_->text = text;
  tipLeft_ = tipSeconds;
  tip_->SetActive(true);
}

void PlatformScreens::OpenDialog(const std::string& title, const std::string& text) {
  dialogTitle_->text = title;
  dialogText_->text = text;
  dialog_->SetActive(true);
}

void PlatformScreens::OpenVideo(std::function<void()> watched) {
  watched_ = std::move(watched);
  videoElapsed_ = 0.0f;
  videoBar_->fillAmount = 0.0f;
  videoLeft_->text = "还剩 " + std::to_string(static_cast<int>(std::ceil(videoSeconds))) + " 秒";
  video_->SetActive(false);  // a replaced video is shown afresh
  video_->SetActive(true);
}

void PlatformScreens::CloseVideo() {
  // Dropping the callback is what keeps a video closed early from granting a reward.
  watched_ = nullptr;
  video_->SetActive(false);
}

void PlatformScreens::OnFrame() {
  const float dt = clock().unscaledDeltaTime;
  if (tip_->activeSelf()) {
    tipLeft_ -= dt;
    if (tipLeft_ <= 0.0f) tip_->SetActive(false);
  }
  // The toast is handled above this return, so it runs out whether or not a video is playing.
  if (!video_->activeSelf()) return;
  videoElapsed_ += dt;
  // Capped so that a long last frame cannot push the bar past full or the count below zero. With 5
  // s in all and 1.2 s elapsed, the bar is at 0.24 and the 3.8 s left read as 4.
  const float shown = std::min(videoElapsed_, videoSeconds);
  // A length of zero shows a full bar instead of dividing by zero, and the video ends in this same
  // frame.
  videoBar_->fillAmount = videoSeconds > 0.0f ? shown / videoSeconds : 1.0f;
  const int left = static_cast<int>(std::ceil(videoSeconds - shown));
  videoLeft_->text = "还剩 " + std::to_string(left) + " 秒";
  if (videoElapsed_ < videoSeconds) return;
  // The callback is moved out and the screen hidden before the call, because the callback may open
  // another video. Clearing afterwards would wipe the new request.
  std::function<void()> watched = std::move(watched_);
  watched_ = nullptr;
  video_->SetActive(false);
  if (watched) watched();
}

// These three checks are also false while a parent is inactive, unlike the activeSelf tests in
// OnFrame.
bool PlatformScreens::tipShown() const { return tip_ && tip_->activeInHierarchy(); }
bool PlatformScreens::dialogShown() const { return dialog_ && dialog_->activeInHierarchy(); }
bool PlatformScreens::videoShown() const { return video_ && video_->activeInHierarchy(); }
const std::string& PlatformScreens::tipText() const { return tipText_->text; }

}  // namespace game
