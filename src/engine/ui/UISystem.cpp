/*
 * Lays out the UI, sends pointer, keyboard and gamepad input to its widgets, and turns its
 * graphics into one mesh for the renderer. Layout walks the canvases and fills placed_ in draw
 * order; Raycast reads that list backwards to find the topmost hit, and AppendOverlay reads it
 * forwards to build quads. PollInput handles focus keys first, then routes pointers through
 * HandlerFor to a widget. Hit tests and focus rules read rectangles stored by the last Layout, so
 * the entry points that depend on them run Layout first.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/RunReport.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIFadeGroup.h"
#include "engine/ui/UIFocusGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace engine {

UISystem::UISystem(Scene& scene) : scene_(scene) {
  scene.GetOrAddSystem<Input>();     // pointers come from there
  scene.GetOrAddSystem<Renderer>();  // and the canvases are drawn by it
  // plain_ serves graphics without a texture and the focus ring. mesh_ is the one mesh for the
  // whole UI, refilled when its content changes, with one submesh per batch.
  plain_ = std::make_shared<Material>("UI");
  white_ = Texture::Solid(Color::White(), 2);
  mesh_ = std::make_shared<Mesh>("UI");
}

// Walks from the entity up to the root, combining the enabled groups on the way. Two nested groups
// of alpha 0.5 give 0.25; if the inner one ignores its parents, the walk stops there and the
// result is 0.5.
UISystem::GroupState UISystem::GroupsAbove(const Entity& entity) {
  GroupState s;
  for (const Transform* t = &entity.transform(); t != nullptr; t = t->parent()) {
    const UIFadeGroup* g = t->entity().GetComponent<UIFadeGroup>();
    if (g == nullptr || !g->enabled()) continue;
    s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    if (g->ignoreParentGroups) break;
  }
  return s;
}

// A depth-first walk with an explicit stack. It writes each visited UIRect's screen rectangle and
// root canvas, and appends visible elements to placed_ so that later entries lie on top.
void UISystem::Layout(int width, int height) {
  layoutWidth_ = width;
  layoutHeight_ = height;
  placed_.clear();
  // Both lists keep their storage from frame to frame.
  std::vector<UICanvas*>& roots = layoutRoots_;
  roots.clear();
  for (UICanvas* c : canvases_) {
    // A canvas inside another canvas is laid out as part of it.
    const Transform* p = c->transform().parent();
    bool nested = false;
    for (; p != nullptr && !nested; p = p->parent()) nested = p->entity().GetComponent<UICanvas>() != nullptr;
    if (!nested) roots.push_back(c);
  }
  // Stable, so canvases of equal sortingOrder keep their order in canvases_ from frame to frame
  // instead of swapping places.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const UICanvas* a, const UICanvas* b) { return a->sortingOrder < b->sortingOrder; });
  const core::Rect screen{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  std::vector<LayoutFrame>& stack = layoutStack_;
  stack.clear();
  for (UICanvas* canvas : roots) {
    const float scale = canvas->ScaleFactor(screen.width, screen.height);
    stack.push_back({&canvas->transform(), screen, 1.0f, true, true});
    while (!stack.empty()) {
      // Copied, not referenced: the entry is popped at once, and the pushes for the children reuse
      // or move the stack's storage.
      LayoutFrame f = stack.back();
      stack.pop_back();
      Entity& e = f.t->entity();
      // Skipping here also drops the whole subtree, as the children are pushed only further down.
      // Their rectangles then keep the values of an earlier layout.
      if (!e.activeInHierarchy()) continue;
      // An entity without a UIRect passes its parent's rectangle on unchanged, so plain grouping
      // entities do not disturb the layout below them.
      core::Rect rect = f.parent;
      if (UIRect* r = e.GetComponent<UIRect>()) {
        rect = r->Compute(f.parent, scale);
        r->screenRect_ = rect;
        r->canvas_ = canvas;
      }
      if (const UIFadeGroup* g = e.GetComponent<UIFadeGroup>(); g && g->enabled()) {
        f.alpha = g->ignoreParentGroups ? g->alpha : f.alpha * g->alpha;
        f.blocks = g->ignoreParentGroups ? g->blocksRaycasts : f.blocks && g->blocksRaycasts;
      }
      for (const auto& c : e.components()) {
        auto* g = detail::CastComponent<UIGraphic>(c.get());
        if (g && g->alive() && g->isActiveAndEnabled()) {
          placed_.push_back({g, rect, std::clamp(f.alpha, 0.0f, 1.0f), f.blocks, scale});
        }
      }
      const auto& kids = f.t->children();
      // Pushed last to first so the first child is popped first. Siblings then enter placed_ in
      // hierarchy order, each with its subtree before the next, and later ones cover earlier ones.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        stack.push_back({*it, rect, f.alpha, f.interactable, f.blocks});
    }
  }
}

// Searches from the top of the draw order down, so the first match is what the user sees in front.
// The right and top edges are excluded: where two rectangles share an edge, a point on it belongs
// to one of them only.
UIGraphic* UISystem::Raycast(core::Vec2 p) const {
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    if (!it->graphic->raycastTarget || !it->blocks) continue;
    const core::Rect& r = it->rect;
    if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) return it->graphic;
  }
  return nullptr;
}

// Lets a click on a label reach the button above it. The canvas entity's own components are tried
// before the walk stops, so a handler there still gets events, but one outside the canvas does
// not.
Component* UISystem::HandlerFor(UIGraphic* hit) const {
  if (hit == nullptr) return nullptr;
  for (const Transform* t = &hit->transform(); t != nullptr; t = t->parent()) {
    for (const auto& c : t->entity().components()) {
      if (c->alive() && c->isActiveAndEnabled() && dynamic_cast<UIPointerHandler*>(c.get()) != nullptr) return c.get();
    }
    if (t->entity().GetComponent<UICanvas>() != nullptr) break;
  }
  return nullptr;
}

// The cast relies on focus_ being set from SetFocus, which accepts only a UIInputField.
UIInputField* UISystem::focused() const { return static_cast<UIInputField*>(focus_.get()); }

void UISystem::SetFocus(UIInputField* field) {
  UIInputField* old = focused();
  // Changed before the old field is told, so code run by Unfocus already sees the new field as
  // focused. Setting the same field again does not end its edit.
  focus_ = field;
  if (old && old != field) old->Unfocus();
}

// Finds the live slot for a pointer id, or makes one. A slot freed by a lifted finger is reset and
// reused, so the list grows only with the number of pointers down at once. The reference holds
// only until another slot is added.
UISystem::PointerState& UISystem::State(int id) {
  for (auto& s : pointers_) {
    if (s.live && s.id == id) return s;
  }
  for (auto& s : pointers_) {
    if (!s.live) {
      s = PointerState{};
      s.id = id;
      s.live = true;
      return s;
    }
  }
  pointers_.push_back({});
  pointers_.back().id = id;
  pointers_.back().live = true;
  return pointers_.back();
}

namespace {
// Component and UIPointerHandler are unrelated bases, so only a dynamic_cast leads from one to the
// other. Null gives null, which lets callers pass a reference that may have run out.
UIPointerHandler* AsHandler(Component* c) { return c ? dynamic_cast<UIPointerHandler*>(c) : nullptr; }
}  // namespace

void UISystem::RoutePointer(int id, core::Vec2 pos, bool began, bool held, bool ended) {
  PointerState* st = &State(id);
  PointerEvent ev{id, pos, pos - st->last, st->pressPosition};
  Component* handler = HandlerFor(Raycast(pos));
  if (handler != st->hovered.get()) {
    // The old widget hears the exit before the new one hears the enter, so handlers that keep
    // hover counts stay balanced.
    if (auto* h = AsHandler(st->hovered.get())) h->OnPointerExit(ev);
    st->hovered = handler;
    if (auto* h = AsHandler(handler)) h->OnPointerEnter(ev);
  }
  if (began) {
    // The pressed widget is kept until release: drags and the pointer-up go to it even when the
    // pointer has left it, as a slider needs.
    st->pressed = handler;
    st->pressPosition = pos;
    ev.pressPosition = pos;
    // A press elsewhere ends the text edit before the new widget gets its pointer-down, so that
    // widget already sees the finished text.
    if (UIInputField* f = focused(); f && f != handler) f->Unfocus();
    if (auto* h = AsHandler(handler)) h->OnPointerDown(ev);
  } else if (held && st->pressed && pos != st->last) {
    if (auto* h = AsHandler(st->pressed.get())) h->OnDrag(ev);
  }
  st->last = pos;
  if (ended) {
    Component* pressed = st->pressed.get();
    if (auto* h = AsHandler(pressed)) h->OnPointerUp(ev);
    // Handlers may have opened or closed widgets; look again before deciding on the click.
    if (pressed != nullptr && pressed == HandlerFor(Raycast(pos))) {
      if (auto* h = AsHandler(pressed)) h->OnPointerClick(ev);
    }
    // Looked up again by id because handlers have run since the slot was taken.
    st = &State(id);
    st->pressed.reset();
    // A lifted finger no longer hovers, so it gets its exit and gives up its slot. The mouse keeps
    // both, since it still points at something after the button is released.
    if (id != Input::kMouseFinger) {
      if (auto* h = AsHandler(st->hovered.get())) h->OnPointerExit(ev);
      st->live = false;
    }
  }
}

// ---- keyboard and gamepad focus ----------------------------------------------------

void UISystem::AddFocusGroup(UIFocusGroup* group) {
  // Removed first so that showing a group again moves it to the end, where focusGroup looks first,
  // and it is listed once.
  std::erase(focusGroups_, group);
  focusGroups_.push_back(group);
  focusButton_.reset();  // a screen shown afresh starts on its first focus
}

void UISystem::RemoveFocusGroup(UIFocusGroup* group) {
  // Asked before the erase; afterwards focusGroup would name the group behind. Removing a group
  // that did not have the keys leaves the current focus alone.
  const bool wasActive = focusGroup() == group;
  std::erase(focusGroups_, group);
  if (wasActive) focusButton_.reset();
}

UIFocusGroup* UISystem::focusGroup() const {
  for (auto it = focusGroups_.rbegin(); it != focusGroups_.rend(); ++it) {
    if ((*it)->isActiveAndEnabled()) return *it;
  }
  return nullptr;
}

bool UISystem::Focusable(const UIButton* b) const {
  if (b == nullptr || !b->alive() || !b->isActiveAndEnabled() || !b->IsInteractable()) return false;
  // A button that was never laid out has no canvas yet, and one with an empty rectangle has no
  // usable centre. Rejecting both here is what lets Centre and the focus ring use the rectangle
  // and canvas without checks.
  const UIRect* r = b->GetComponent<UIRect>();
  if (r == nullptr || r->canvas() == nullptr || r->screenRect().width <= 0.0f || r->screenRect().height <= 0.0f)
    return false;
  // The groups' interactable flag is already covered by IsInteractable, so only visibility and hit
  // blocking are tested.
  const GroupState groups = GroupsAbove(b->entity());
  return groups.alpha > 0.0f && groups.blocksRaycasts;
}

// Rebuilds the list on each call and returns the member itself, so the reference shows the new
// content after the next call. It is empty when no group is active.
const std::vector<UIButton*>& UISystem::FocusCandidates() {
  focusCandidates_.clear();
  if (UIFocusGroup* g = focusGroup()) {
    focusCandidates_ = g->entity().GetComponentsInChildren<UIButton>();
    std::erase_if(focusCandidates_, [this](const UIButton* b) { return !Focusable(b); });
  }
  return focusCandidates_;
}

std::string ButtonLabel(const Entity& e) {
  if (const auto* t = e.GetComponent<UIText>(); t != nullptr && t->enabled() && !t->text.empty()) return t->text;
  for (const Transform* child : e.transform().children()) {
    if (!child->entity().activeInHierarchy()) continue;
    std::string label = ButtonLabel(child->entity());
    // A result equal to the child's own name means no text was found below it, so the search goes
    // on to the next child. A button "Play" whose child "Label" shows "Start" gives "Start".
    if (label != child->entity().name()) return label;
  }
  return e.name();
}

// Gives the centre in window points measured from the top left, while rectangles use pixels from
// the lower left. With a height of 720, 2 pixels per point and a rectangle at y 100 that is 40
// high, y becomes (720 - 120) / 2 = 300. A button without a rectangle gives zero.
core::Vec2 ButtonWindowPoint(const UIButton& b) {
  const UIRect* rect = b.GetComponent<UIRect>();
  if (rect == nullptr) return core::Vec2(0.0f);
  const core::Rect& r = rect->screenRect();
  const float ppp = Screen::PixelsPerPoint();
  return {(r.x + r.width * 0.5f) / ppp, (static_cast<float>(Screen::Height()) - (r.y + r.height * 0.5f)) / ppp};
}

namespace {
core::Vec2 Centre(const UIButton& b) {
  const core::Rect& r = b.GetComponent<UIRect>()->screenRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}
}  // namespace

// Keeps the current button while it is still focusable; otherwise picks the group's firstFocus,
// then the top-left candidate, and stores the choice. It may therefore change the focus, and it
// leaves focusCandidates_ filled for its caller.
UIButton* UISystem::focusedButton() {
  UIFocusGroup* g = focusGroup();
  if (g == nullptr) return nullptr;
  const std::vector<UIButton*>& candidates = FocusCandidates();
  auto* current = static_cast<UIButton*>(focusButton_.get());
  if (std::find(candidates.begin(), candidates.end(), current) != candidates.end()) return current;
  UIButton* pick = nullptr;
  if (std::find(candidates.begin(), candidates.end(), g->firstFocus.get()) != candidates.end()) {
    pick = g->firstFocus.get();
  } else {
    // The top-left button, as a reader's eye starts.
    for (UIButton* b : candidates) {
      if (pick == nullptr) {
        pick = b;
        continue;
      }
      const core::Vec2 c = Centre(*b), best = Centre(*pick);
      // Centres within one pixel in height count as one row, so rounding does not decide. Of (300,
      // 500) and (100, 499.5) the second wins, being further left.
      if (c.y > best.y + 1.0f || (std::abs(c.y - best.y) <= 1.0f && c.x < best.x)) pick = b;
    }
  }
  focusButton_ = pick;
  return pick;
}

bool UISystem::FocusButton(UIButton* button) {
  Layout(Screen::Width(), Screen::Height());
  const std::vector<UIButton*>& candidates = FocusCandidates();
  if (button == nullptr || std::find(candidates.begin(), candidates.end(), button) == candidates.end()) return false;
  focusButton_ = button;
  return true;
}

bool UISystem::MoveFocus(core::Vec2 direction) {
  // Opposite keys pressed together cancel to zero, which cannot be normalised.
  if (glm::length(direction) <= 0.0f) return false;
  Layout(Screen::Width(), Screen::Height());
  UIButton* from = focusedButton();
  if (from == nullptr) return false;
  const core::Vec2 dir = glm::normalize(direction);
  const core::Vec2 start = Centre(*from);
  UIButton* best = nullptr;
  float bestScore = 0.0f;
  // The list was just filled by focusedButton above.
  for (UIButton* b : focusCandidates_) {
    if (b == from) continue;
    const core::Vec2 d = Centre(*b) - start;
    // Distance along the direction and sideways from it; with a unit vector, the dot and cross
    // products give both in pixels.
    const float along = glm::dot(d, dir);
    const float across = std::abs(d.x * dir.y - d.y * dir.x);
    // Only buttons that lie that way (within about 60° of it); the ones in line win.
    if (along <= 0.0f || across > along * 1.75f) continue;
    // Sideways distance costs double. A button 200 straight ahead scores 200 and beats one 100
    // ahead but 80 aside, which scores 260.
    const float score = along + 2.0f * across;
    if (best == nullptr || score < bestScore) best = b, bestScore = score;
  }
  if (best == nullptr) return false;
  focusButton_ = best;
  return true;
}

// Sends the click alone, with no pointer-down or pointer-up, placed at the button's centre so
// handlers that read the position get a sensible one.
bool UISystem::PressFocused() {
  Layout(Screen::Width(), Screen::Height());
  UIButton* b = focusedButton();
  if (b == nullptr) return false;
  PointerEvent ev;
  ev.position = ev.pressPosition = Centre(*b);
  b->OnPointerClick(ev);
  return true;
}

void UISystem::Navigate(Input& in) {
  UIFocusGroup* group = focusGroup();
  if (group == nullptr || focused() != nullptr) {  // a text field being typed in keeps its keys
    // Forgetting the last step means a stick still held when a group takes the keys again counts
    // as a new push.
    stickStep_ = core::Vec2(0.0f);
    return;
  }
  // A shown menu is laid out before its keys are read, so its focus stands on a button
  // even in a frame that draws nothing.
  Layout(Screen::Width(), Screen::Height());
  // Called for its effect: it settles the focus on a usable button before keys are read.
  focusedButton();
  if (in.backPressed() && group->onBack.Count() > 0) {
    in.UseBackPress();  // taken here, so the screen behind does not act on it too
    group->onBack.Invoke();
    // The listener may have closed or replaced the group, so the other keys of this poll are
    // dropped.
    return;
  }
  // Steps add up: Up with Right makes a diagonal, Left with Right makes nothing.
  core::Vec2 step(0.0f);
  if (in.GetKeyDown(Key::LeftArrow)) step.x -= 1.0f;
  if (in.GetKeyDown(Key::RightArrow)) step.x += 1.0f;
  if (in.GetKeyDown(Key::UpArrow)) step.y += 1.0f;
  if (in.GetKeyDown(Key::DownArrow)) step.y -= 1.0f;
  bool press =
      in.GetKeyDown(Key::Return) && !in.GetKey(Key::LeftAlt) && !in.GetKey(Key::RightAlt);  // Alt+Enter is full screen
  core::Vec2 stick(0.0f);
  for (int pad = 0; pad < Input::kMaxGamepads; ++pad) {
    if (in.GetGamepadButtonDown(GamepadButton::DpadLeft, pad)) step.x -= 1.0f;
    if (in.GetGamepadButtonDown(GamepadButton::DpadRight, pad)) step.x += 1.0f;
    if (in.GetGamepadButtonDown(GamepadButton::DpadUp, pad)) step.y += 1.0f;
    if (in.GetGamepadButtonDown(GamepadButton::DpadDown, pad)) step.y -= 1.0f;
    press |= in.GetGamepadButtonDown(GamepadButton::A, pad);
    const core::Vec2 s(in.GetGamepadAxis(GamepadAxis::LeftX, pad), in.GetGamepadAxis(GamepadAxis::LeftY, pad));
    // The stick pushed furthest among the pads is used; they are not summed.
    if (glm::length(s) > glm::length(stick)) stick = s;
  }
  // The stick moves the focus once as it is pushed past half way along its stronger axis,
  // and again only after it has come back towards the middle.
  core::Vec2 stickNow(0.0f);
  if (std::max(std::abs(stick.x), std::abs(stick.y)) >= 0.5f) {
    stickNow = std::abs(stick.x) >= std::abs(stick.y) ? core::Vec2(std::copysign(1.0f, stick.x), 0.0f)
                                                      : core::Vec2(0.0f, std::copysign(1.0f, stick.y));
  }
  // The gap between 0.5 and 0.3 stops jitter. A push to 0.6 moves once; a dip to 0.4 and back to
  // 0.6 does nothing, as stickStep_ is still set. Turning to another direction past 0.5 counts as
  // a new step at once.
  if (glm::length(stick) < 0.3f) stickStep_ = core::Vec2(0.0f);
  if (stickNow != core::Vec2(0.0f) && stickNow != stickStep_) {
    step += stickNow;
    stickStep_ = stickNow;
  }
  if (step != core::Vec2(0.0f)) MoveFocus(step);
  // Before the press, because the click may close the menu. A move and a press in the same poll
  // click the newly focused button.
  ReportFocus();
  if (press) PressFocused();
}

// Tools driving menus with keys or a pad learn from these lines where the focus stands.
void UISystem::ReportFocus() {
  UIButton* b = focusedButton();
  if (b == nullptr || b == reportedFocus_.get()) return;
  reportedFocus_ = b;
  const core::Vec2 at = ButtonWindowPoint(*b);
  core::Report("focus", {{"text", ButtonLabel(b->entity())}, {"at", {static_cast<int>(at.x), static_cast<int>(at.y)}}});
}

void UISystem::PollInput() {
  Input* in = scene_.GetSystem<Input>();
  // Comes before the pointer check below, so menus work with keys alone.
  if (in != nullptr) Navigate(*in);
  // No finger down and no mouse that ever reported in: there is nothing to route, and the
  // frame's drawing lays the screen out anyway.
  if (in == nullptr || (in->touches().empty() && !in->mousePresent())) return;
  // Needed even after Navigate, which skips layout when no group is active and may have run
  // handlers that changed the screen.
  Layout(Screen::Width(), Screen::Height());
  bool mouseAsTouch = false;
  for (const Touch& t : in->touches()) {
    mouseAsTouch |= t.fingerId == Input::kMouseFinger;
    const bool began = t.phase == TouchPhase::Began;
    const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    // Input holds a release back a poll when the touch began in it, so never both here.
    RoutePointer(t.fingerId, t.position, began, !ended, ended);
  }
  // The mouse hovers even with no button down.
  if (!mouseAsTouch) RoutePointer(Input::kMouseFinger, in->mousePosition(), false, false, false);
}

// One material per texture, kept between frames. Graphics with the same texture thus get the same
// pointer, which is what batchFor compares to join them.
Material* UISystem::MaterialFor(const std::shared_ptr<Texture>& texture) {
  if (!texture) return plain_.get();
  auto& slot = materials_[texture.get()];
  if (!slot) {
    slot = std::make_shared<Material>("UI");
    slot->SetMainTexture(texture);
  }
  return slot.get();
}

namespace {
// Compares raw bytes, so it suits only element types without padding. A zero count returns early
// and keeps null pointers of empty arrays away from memcmp.
template <class T>
bool SameItems(const T* a, size_t count, const std::vector<T>& b) {
  return count == b.size() && (count == 0 || std::memcmp(a, b.data(), count * sizeof(T)) == 0);
}
}  // namespace

void UISystem::AppendOverlay(std::vector<DrawItem>& out, int width, int height) {
  Layout(width, height);
  if (placed_.empty()) return;
  std::vector<core::Vec3> pos;
  std::vector<Color> col;
  std::vector<core::Vec2> uv;
  struct Batch {
    Material* material;
    std::vector<uint32_t> tri;
  };
  std::vector<Batch> batches;
  // Only the last batch is extended, as joining an earlier one would change what covers what.
  // Image, text, then the same image's texture again makes three batches. The returned reference
  // lasts until the next batch is added.
  auto batchFor = [&](Material* m) -> std::vector<uint32_t>& {
    if (batches.empty() || batches.back().material != m) batches.push_back({m, {}});
    return batches.back().tri;
  };
  // uvr holds two corners (u0, v0, u1, v1), not a size. Corners run lower left, upper left, upper
  // right, lower right, and the indices split them into two triangles along the diagonal.
  auto quad = [&](std::vector<uint32_t>& tri, core::Vec2 p0, core::Vec2 p1, core::Vec4 uvr, Color c,
                  const core::Mat4* spin) {
    const auto base = static_cast<uint32_t>(pos.size());
    core::Vec2 corners[4] = {{p0.x, p0.y}, {p0.x, p1.y}, {p1.x, p1.y}, {p1.x, p0.y}};
    const core::Vec2 uvs[4] = {{uvr.x, uvr.y}, {uvr.x, uvr.w}, {uvr.z, uvr.w}, {uvr.z, uvr.y}};
    for (int k = 0; k < 4; ++k) {
      core::Vec3 p(corners[k], 0.0f);
      if (spin) p = core::Vec3(*spin * core::Vec4(p, 1.0f));
      pos.push_back(p);
      col.push_back(c);
      uv.push_back(uvs[k]);
    }
    tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  for (const Placed& p : placed_) {
    UIGraphic* g = p.graphic;
    Color c = g->color * g->stateTint;
    c.a *= p.alpha;
    // Not drawn, but still in placed_, so an invisible graphic can go on catching pointers.
    if (c.a <= 0.0f) continue;
    const core::Rect& r = p.rect;
    // The element's own z rotation and scale turn it about its pivot.
    core::Mat4 spinMatrix(1.0f);
    const core::Mat4* spin = nullptr;
    const float angle = g->transform().localEulerAngles().z;
    const core::Vec3 scale = g->transform().localScale();
    if (angle != 0.0f || scale.x != 1.0f || scale.y != 1.0f) {
      const UIRect* ur = g->GetComponent<UIRect>();
      const core::Vec2 pv = ur ? ur->pivot : core::Vec2(0.5f);
      const core::Vec3 pivot(r.x + r.width * pv.x, r.y + r.height * pv.y, 0.0f);
      // Read from right to left: the pivot moves to the origin, then scale, then rotation, then
      // back. Without the two moves the element would swing around the screen's lower left corner.
      spinMatrix = glm::translate(core::Mat4(1.0f), pivot) *
                   glm::rotate(core::Mat4(1.0f), glm::radians(angle), core::Vec3(0, 0, 1)) *
                   glm::scale(core::Mat4(1.0f), core::Vec3(scale.x, scale.y, 1.0f)) *
                   glm::translate(core::Mat4(1.0f), -pivot);
      spin = &spinMatrix;
    }
    if (auto* image = dynamic_cast<UIImage*>(g)) {
      const std::shared_ptr<Texture>& tex = image->texture.shared();
      core::Vec2 p0(r.x, r.y), p1(r.x + r.width, r.y + r.height);
      core::Vec4 uvr(image->uvRect.x, image->uvRect.y, image->uvRect.x + image->uvRect.z,
                     image->uvRect.y + image->uvRect.w);
      if (image->preserveAspect && tex) {
        // The shape of the part shown, not of the whole texture. Half the width of a 256×128
        // texture is square, so in a 200×100 rectangle it is drawn 100 wide with 50 free on each
        // side.
        const float texAspect = static_cast<float>(tex->width()) * image->uvRect.z /
                                std::max(static_cast<float>(tex->height()) * image->uvRect.w, 1e-6f);
        const float rectAspect = r.width / std::max(r.height, 1e-6f);
        if (rectAspect > texAspect) {
          const float w = r.height * texAspect;
          p0.x = r.x + (r.width - w) * 0.5f, p1.x = p0.x + w;
        } else {
          const float h = r.width / std::max(texAspect, 1e-6f);
          p0.y = r.y + (r.height - h) * 0.5f, p1.y = p0.y + h;
        }
      }
      const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
      auto& tri = batchFor(MaterialFor(tex));
      switch (image->fillMethod) {
        case UIFillMethod::None: quad(tri, p0, p1, uvr, c, spin); break;
        case UIFillMethod::Horizontal:
          // The texture range is cut by the same fraction as the width, so the picture is cropped
          // rather than squeezed. At 0.25 a 200-wide image draws 50 pixels showing its left
          // quarter.
          if (fill > 0.0f)
            quad(tri, p0, {p0.x + (p1.x - p0.x) * fill, p1.y}, {uvr.x, uvr.y, uvr.x + (uvr.z - uvr.x) * fill, uvr.w}, c,
                 spin);
          break;
        case UIFillMethod::Vertical:
          if (fill > 0.0f)
            quad(tri, p0, {p1.x, p0.y + (p1.y - p0.y) * fill}, {uvr.x, uvr.y, uvr.z, uvr.y + (uvr.w - uvr.y) * fill}, c,
                 spin);
          break;
        case UIFillMethod::Radial360: {
          // A fan from the centre, clockwise from the top, covering fill × 360°.
          const int segments = std::max(1, static_cast<int>(std::ceil(fill * 48.0f)));
          const core::Vec2 centre = (p0 + p1) * 0.5f, half = (p1 - p0) * 0.5f;
          auto at = [&](float a) {
            const core::Vec2 d(std::sin(a), std::cos(a));
            // Dividing by the larger component puts the point on the edge of a square from -1 to
            // 1, which half then stretches to the image. At 45° both are 0.707, so the result is
            // (1, 1), the corner.
            const float k = 1.0f / std::max(std::abs(d.x), std::abs(d.y));  // out to the rectangle's edge
            return centre + d * k * half;
          };
          auto uvAt = [&](core::Vec2 p) {
            const core::Vec2 t = (p - p0) / glm::max(p1 - p0, core::Vec2(1e-6f));
            return core::Vec2(uvr.x + (uvr.z - uvr.x) * t.x, uvr.y + (uvr.w - uvr.y) * t.y);
          };
          if (fill <= 0.0f) break;
          const auto centreIndex = static_cast<uint32_t>(pos.size());
          auto push = [&](core::Vec2 p) {
            core::Vec3 v(p, 0.0f);
            if (spin) v = core::Vec3(*spin * core::Vec4(v, 1.0f));
            pos.push_back(v);
            col.push_back(c);
            uv.push_back(uvAt(p));
          };
          push(centre);
          // One more rim point than slices, since neighbouring slices share one. Slice s joins the
          // centre to rim points s and s + 1, stored right after the centre.
          for (int s = 0; s <= segments; ++s)
            push(at(glm::two_pi<float>() * fill * static_cast<float>(s) / static_cast<float>(segments)));
          for (int s = 0; s < segments; ++s) {
            tri.insert(tri.end(), {centreIndex, centreIndex + 1 + static_cast<uint32_t>(s),
                                   centreIndex + 2 + static_cast<uint32_t>(s)});
          }
          break;
        }
      }
    } else if (auto* text = dynamic_cast<UIText*>(g)) {
      // Glyphs are rasterised at their final screen size instead of being stretched: size 24 at a
      // scale of 1.5 asks for 36 pixels.
      const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * p.scale)));
      const auto& glyphs = text->Layout(r.width, r.height, px);
      if (glyphs.empty()) continue;
      auto font = Font::Default();
      auto& tri = batchFor(MaterialFor(font->atlas()));
      for (const PlacedGlyph& pg : glyphs) {
        quad(tri, {r.x + pg.rect.x, r.y + pg.rect.y}, {r.x + pg.rect.z, r.y + pg.rect.w}, pg.uv, c, spin);
      }
    }
  }
  // The keyboard and gamepad focus: a ring just outside the focused button.
  if (UIButton* b = focusedButton()) {
    // Neither pointer can be null here: focusedButton returns a button only for an active group,
    // and Focusable has checked its rectangle and canvas.
    const UIFocusGroup& g = *focusGroup();
    const UIRect& rect = *b->GetComponent<UIRect>();
    const core::Rect& r = rect.screenRect();
    // Scaled with the canvas but never under one pixel, so the ring stays visible: 4 units at a
    // scale of 0.2 would be 0.8.
    const float w = std::max(
        1.0f, g.focusWidth * rect.canvas()->ScaleFactor(static_cast<float>(width), static_cast<float>(height)));
    const float x0 = r.x - w, y0 = r.y - w, x1 = r.x + r.width + w, y1 = r.y + r.height + w;
    auto& tri = batchFor(plain_.get());
    const core::Vec4 uvAll(0, 0, 1, 1);
    // The bottom and top strips include the corners and the side strips fit between them. Nothing
    // overlaps, so a translucent focusColor stays even.
    quad(tri, {x0, y0}, {x1, r.y}, uvAll, g.focusColor, nullptr);
    quad(tri, {x0, r.y + r.height}, {x1, y1}, uvAll, g.focusColor, nullptr);
    quad(tri, {x0, r.y}, {r.x, r.y + r.height}, uvAll, g.focusColor, nullptr);
    quad(tri, {r.x + r.width, r.y}, {x1, r.y + r.height}, uvAll, g.focusColor, nullptr);
  }
  if (pos.empty()) return;
  // A still screen lays out the same quads every frame; the mesh then stays as it is, so the
  // device neither uploads it again nor takes the frame for a changed one.
  bool same = SameItems(pos.data(), pos.size(), mesh_->vertices()) &&
              SameItems(col.data(), col.size(), mesh_->colors()) && SameItems(uv.data(), uv.size(), mesh_->uv()) &&
              mesh_->subMeshCount() == static_cast<int>(batches.size());
  for (size_t i = 0; same && i < batches.size(); ++i) {
    const SubMesh& sub = mesh_->subMesh(static_cast<int>(i));
    same = sub.indexCount == batches[i].tri.size() &&
           SameItems(mesh_->indices().data() + sub.indexStart, sub.indexCount, batches[i].tri);
  }
  if (!same) {
    // Cleared first so submeshes from a frame with more batches do not remain.
    mesh_->SetSubMeshCount(0);
    mesh_->SetVertices(pos);
    mesh_->SetColors(col);
    mesh_->SetUv(uv);
    for (size_t i = 0; i < batches.size(); ++i) mesh_->SetTriangles(batches[i].tri, static_cast<int>(i));
  }
  // Items go out in batch order, which is the draw order. Materials are not part of the comparison
  // above because they are handed over anew here each frame.
  for (size_t i = 0; i < batches.size(); ++i) {
    DrawItem item;
    item.mesh = mesh_.get();
    item.subMesh = static_cast<int>(i);
    item.material = batches[i].material;
    out.push_back(item);
  }
}

}  // namespace engine
