/*
 * Builds UI entities by adding engine components to a new child of the given parent. Rect and Fill
 * create the entity and its layout rectangle, while Paint and Label add one graphic to an entity
 * that already exists. Button chains these four, so a change in any of them also changes buttons.
 */
#include "platform/Widgets.h"

#include "engine/scene/Scene.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIRect.h"

namespace game::widgets {

engine::Entity& Canvas(engine::Scene& scene, engine::Transform* parent, const std::string& name, int sortingOrder) {
  engine::Entity& e = scene.CreateEntity(name, parent);
  auto& canvas = e.AddComponent<engine::UICanvas>();
  canvas.sortingOrder = sortingOrder;
  e.AddComponent<engine::UIRect>().Stretch();
  return e;
}

engine::Entity& Rect(engine::Transform& parent, const std::string& name, core::Vec2 anchor, core::Vec2 position,
                     core::Vec2 size) {
  // The scene is taken from the parent, so callers pass no scene.
  engine::Entity& e = parent.entity().scene().CreateEntity(name, &parent);
  e.AddComponent<engine::UIRect>().Place(anchor, position, size);
  return e;
}

engine::Entity& Fill(engine::Transform& parent, const std::string& name) {
  engine::Entity& e = parent.entity().scene().CreateEntity(name, &parent);
  e.AddComponent<engine::UIRect>().Stretch();
  return e;
}

engine::UIImage& Paint(engine::Entity& e, engine::Color color, bool blocksPointers) {
  auto& image = e.AddComponent<engine::UIImage>();
  image.color = color;
  image.raycastTarget = blocksPointers;
  return image;
}

engine::UIText& Label(engine::Entity& e, const std::string& text, int fontSize, engine::TextAlign align) {
  auto& label = e.AddComponent<engine::UIText>();
  label.text = text;
  label.fontSize = fontSize;
  label.alignment = align;
  return label;
}

engine::UIButton& Button(engine::Transform& parent, const std::string& name, const std::string& caption,
                         core::Vec2 anchor, core::Vec2 position, core::Vec2 size, engine::Color color) {
  engine::Entity& e = Rect(parent, name, anchor, position, size);
  // Passes true because Paint leaves pointers unblocked by default, and this image covers the
  // button's area.
  Paint(e, color, true);
  auto& button = e.AddComponent<engine::UIButton>();
  // The caption sits on a stretched child, so it takes its size from the button and needs no
  // placement.
  Label(Fill(e.transform(), "Label"), caption, 26);
  return button;
}

}  // namespace game::widgets
