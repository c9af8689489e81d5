#pragma once
// Small builders for screens made in code (the platform's toasts, dialogs and video
// screen): a rectangle, a plain or pictured panel, a label and a button with a caption.
// Layout units are those of the canvas's reference resolution (1280x720).
#include <functional>
#include <string>

#include "core/Math.h"
#include "engine/render/Color.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIFocusGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game::widgets {

// A full-screen canvas drawn above everything with that sorting order.
engine::Entity& Canvas(engine::Scene& scene, engine::Transform* parent, const std::string& name, int sortingOrder);
// A rectangle of `size` at `position` from the parent's `anchor` point.
engine::Entity& Rect(engine::Transform& parent, const std::string& name, core::Vec2 anchor, core::Vec2 position,
                     core::Vec2 size);
// A rectangle filling the parent.
engine::Entity& Fill(engine::Transform& parent, const std::string& name);
engine::UIImage& Paint(engine::Entity& e, engine::Color color, bool blocksPointers = false);
engine::UIText& Label(engine::Entity& e, const std::string& text, int fontSize,
                      engine::TextAlign align = engine::TextAlign::MiddleCenter);
engine::UIButton& Button(engine::Transform& parent, const std::string& name, const std::string& caption,
                         core::Vec2 anchor, core::Vec2 position, core::Vec2 size, engine::Color color);

// Shows or hides what a field names (nothing when it names nothing).
inline void Show(const engine::Ref<engine::Entity>& e, bool shown) {
  if (engine::Entity* x = e.get()) x->SetActive(shown);
}
inline void OnClick(const engine::Ref<engine::UIButton>& b, std::function<void()> f) {
  if (engine::UIButton* button = b.get()) button->onClick.Add(std::move(f));
}
// The screen's keyboard and pad focus group, made when it has none.
inline engine::UIFocusGroup& FocusGroupOf(engine::Entity& screen) {
  auto* keys = screen.GetComponent<engine::UIFocusGroup>();
  return keys != nullptr ? *keys : screen.AddComponent<engine::UIFocusGroup>();
}
// The back key on that screen runs `back` (nothing when the field names no screen).
inline void BackGoesTo(const engine::Ref<engine::Entity>& screen, std::function<void()> back) {
  if (engine::Entity* s = screen.get()) FocusGroupOf(*s).onBack.Add(std::move(back));
}

inline constexpr engine::Color kPanel{0.07f, 0.08f, 0.12f, 0.95f};
inline constexpr engine::Color kButton{0.16f, 0.45f, 0.85f, 1.0f};
inline constexpr engine::Color kButtonDark{0.22f, 0.24f, 0.30f, 1.0f};

}  // namespace game::widgets
