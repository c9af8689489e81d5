#pragma once
// The UI server of a scene: lays out every canvas, routes pointers from the mouse and
// touches to the topmost widget under them, and draws the canvases over the 3D view.
// Drawing order: canvases by sortingOrder, then hierarchy order (later siblings on top).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneSystem.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIPointer.h"

namespace engine {

class Scene;
class Input;
class UIButton;
class UICanvas;
class UIFocusGroup;
class UIGraphic;
class UIInputField;
class Component;

class Entity;

// The first text shown on or under a button (the entity's name when it shows none): what a
// player reads on it, and what the run report calls it.
std::string ButtonLabel(const Entity& button);
// The centre of a button in window points from the top left, where a tool driving the
// window would click it.
core::Vec2 ButtonWindowPoint(const UIButton& button);

class UISystem final : public SceneSystem, public OverlaySource {
 public:
  explicit UISystem(Scene& scene);
  int order() const override { return -50; }  // after Input, before the game's OnFrame
  void PollInput() override;
  void AppendOverlay(std::vector<DrawItem>& out, int width, int height) override;

  void Add(UICanvas* c) { canvases_.push_back(c); }
  void Remove(UICanvas* c) { std::erase(canvases_, c); }

  // Lays out every canvas for a screen of that size (done when a frame draws, and before
  // pointers are routed).
  void Layout(int width, int height);
  // The topmost graphic that pointers can hit at a screen point, or null.
  UIGraphic* Raycast(core::Vec2 screen) const;
  // The component that takes pointer events for a hit graphic, or null.
  Component* HandlerFor(UIGraphic* hit) const;
  // Effective alpha, interactable and blocks-raycasts from the fade groups above an entity.
  struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  static GroupState GroupsAbove(const Entity& entity);

  // The input field taking typed text, if any.
  UIInputField* focused() const;
  void SetFocus(UIInputField* field);

  // ---- keyboard and gamepad focus (see UIFocusGroup) ------------------------------
  void AddFocusGroup(UIFocusGroup* group);
  void RemoveFocusGroup(UIFocusGroup* group);
  // The group taking the keys: the last shown that is still shown, or null.
  UIFocusGroup* focusGroup() const;
  // That group's focused button (its first focus until moved), or null.
  UIButton* focusedButton();
  // Focuses a usable button of that group; false (focus unchanged) for any other.
  bool FocusButton(UIButton* button);
  // Moves the focus to the nearest usable button of the group in a screen direction
  // (x right, y up); false when there is none that way.
  bool MoveFocus(core::Vec2 direction);
  // Clicks the focused button as a pointer would; false when there is none.
  bool PressFocused();
  // A `focus` line in the run report when the focus stands on another button than the last
  // one reported (done every frame a focus group is shown).
  void ReportFocus();

 private:
  struct Placed {
    UIGraphic* graphic;
    core::Rect rect;
    float alpha;
    bool blocks;
    float scale;
  };
  struct PointerState {
    int id = 0;
    Ref<Component> hovered;
    Ref<Component> pressed;
    core::Vec2 pressPosition{0.0f};
    core::Vec2 last{0.0f};
    bool live = false;
  };
  void CollectGraphics();
  void Navigate(Input& in);
  bool Focusable(const UIButton* button) const;
  const std::vector<UIButton*>& FocusCandidates();
  void RoutePointer(int id, core::Vec2 position, bool began, bool held, bool ended);
  PointerState& State(int id);
  Material* MaterialFor(const std::shared_ptr<Texture>& texture);

  Scene& scene_;
  std::vector<UICanvas*> canvases_;
  std::vector<Placed> placed_;  // graphics in drawing order, from the last layout
  std::vector<PointerState> pointers_;
  Ref<Component> focus_;
  std::vector<UIFocusGroup*> focusGroups_;  // in the order shown
  Ref<Component> focusButton_;
  Ref<Component> reportedFocus_;  // the focus the run report last heard of
  std::vector<UIButton*> focusCandidates_;
  core::Vec2 stickStep_{0.0f};  // the stick's last whole direction, so holding it moves once
  std::shared_ptr<Mesh> mesh_;
  std::unordered_map<const Texture*, std::shared_ptr<Material>> materials_;
  std::shared_ptr<Material> plain_;
  std::shared_ptr<Texture> white_;
  int layoutWidth_ = 0, layoutHeight_ = 0;
  struct LayoutFrame {
    Transform* t;
    core::Rect parent;
    float alpha;
    bool interactable;
    bool blocks;
  };
  std::vector<UICanvas*> layoutRoots_;
  std::vector<LayoutFrame> layoutStack_;
};

}  // namespace engine
