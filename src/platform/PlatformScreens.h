#pragma once
// What the publisher's SDK shows on a phone, drawn by the game where there is no SDK: a
// short toast, a dialog with one button, and the rewarded video, here a placeholder screen
// that counts down `videoSeconds` of real time. Watched to the end it calls back (the
// bridge then delivers "RewardSuccess" as the SDK would); closed early it grants nothing.
// Built in code on first use, on a canvas above every other.
#include <functional>
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

class PlatformScreens : public engine::Component {
 public:
  float tipSeconds = 2.0f;    // how long a toast stays (s, real time), typical 2
  float videoSeconds = 5.0f;  // length of the placeholder video (s, real time), typical 5

  template <class V>
  void Visit(V& v) {
    v("tipSeconds", tipSeconds);
    v("videoSeconds", videoSeconds);
  }

  void OnCreate() override;
  void OnFrame() override;

  void ShowTip(const std::string& text);
  void OpenDialog(const std::string& title, const std::string& text);
  // A new video replaces one that is playing; only the last one's callback can run.
  void OpenVideo(std::function<void()> watched);
  void CloseVideo();

  bool tipShown() const;
  bool dialogShown() const;
  bool videoShown() const;
  const std::string& tipText() const;

 private:
  void Build();

  engine::Ref<engine::Entity> tip_, dialog_, video_;
  engine::Ref<engine::UIText> tipText_, dialogTitle_, dialogText_, videoLeft_;
  engine::Ref<engine::UIImage> videoBar_;
  float tipLeft_ = 0.0f;
  float videoElapsed_ = 0.0f;
  std::function<void()> watched_;
};

}  // namespace game
