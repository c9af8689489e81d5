/*
 * Turns a text of JSON lines into timed input steps and feeds them to the input layer as the clock
 * advances. ParseInputScript yields sorted steps plus a message for each unreadable line,
 * SetScript hands both to the player, and OnFrame reports the messages once, then applies whatever
 * has come due. next_ marks the first step not yet applied, so none is fed twice. A click is
 * resolved to a button only when its step is applied, against the UI as it stands then.
 */
#include "engine/testing/InputScript.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/RunReport.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"

namespace engine {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

// Matching is exact, case included, and several names may share a key. Keep the array size equal
// to the number of entries: a spare slot would have an empty name and match an empty key name.
constexpr std::array<NamedKey, 22> kNamedKeys = {{
    {"Space", Key::Space},
    {"Return", Key::Return},
    {"Enter", Key::Return},
    {"Escape", Key::Escape},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"Delete", Key::Delete},
    {"LeftArrow", Key::LeftArrow},
    {"Left", Key::LeftArrow},
    {"RightArrow", Key::RightArrow},
    {"Right", Key::RightArrow},
    {"UpArrow", Key::UpArrow},
    {"Up", Key::UpArrow},
    {"DownArrow", Key::DownArrow},
    {"Down", Key::DownArrow},
    {"LeftShift", Key::LeftShift},
    {"Shift", Key::LeftShift},
    {"RightShift", Key::RightShift},
    {"LeftControl", Key::LeftControl},
    {"RightControl", Key::RightControl},
    {"Back", Key::Back},
    {"PageUp", Key::PageUp},
}};

void ReportError(const std::string& message) { core::Report("error", {{"message", message}}); }

// Depth-first search for an enabled text equal to the whole string. Inactive children are skipped
// with everything below them; the entity passed in is not checked, so callers pass an active one.
bool ShowsText(const Entity& e, std::string_view text) {
  if (const auto* t = e.GetComponent<UIText>(); t != nullptr && t->enabled() && t->text == text) return true;
  for (const Transform* child : e.transform().children()) {
    if (child->entity().activeInHierarchy() && ShowsText(child->entity(), text)) return true;
  }
  return false;
}

std::string PathOf(const Entity& e) {
  std::string path = e.name();
  for (const Transform* p = e.transform().parent(); p != nullptr; p = p->parent())
    path = p->entity().name() + "/" + path;
  return path;
}

core::Vec2 Centre(const core::Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

}  // namespace

Key KeyFromName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return k.key;
  }
  if (name.size() == 1) {
    // Letters and digits are offsets from the first key of their run, so those Key values must
    // stay consecutive: 'c' and 'C' both give Key::A + 2.
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Alpha0) + (c - '0'));
  }
  // A lone "F" was already taken as the letter above. "F5" gives F1 + 4; "F13" and "Foo" (atoi
  // returns 0) fall through to None.
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = std::atoi(std::string(name.substr(1)).c_str());
    if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
  }
  return Key::None;
}

ParsedInputScript ParseInputScript(std::string_view text) {
  ParsedInputScript out;
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    start = end + 1;
    // Blank lines are counted too, so the number in a message matches the line in the text.
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      if (end == text.size()) break;
      continue;
    }
    const std::string where = "input script line " + std::to_string(number) + ": ";
    // With exceptions turned off, bad JSON comes back as a discarded value, so one broken line
    // does not stop the rest.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      out.errors.push_back(where + "not a JSON object");
      continue;
    }
    InputStep step;
    // contains must be tested first: operator[] on a const json object may not be given a missing
    // key.
    if (!j.contains("t") || !j["t"].is_number() || j["t"].get<double>() < 0.0) {
      out.errors.push_back(where + "\"t\" must be a number of seconds, 0 or more");
      continue;
    }
    step.t = j["t"].get<double>();
    // The first matching field wins, so a line with both "click" and "key" is a click.
    if (j.contains("click") && j["click"].is_string()) {
      step.click = j["click"].get<std::string>();
    } else if (j.contains("key") && j["key"].is_string()) {
      step.key = KeyFromName(j["key"].get<std::string>());
      if (step.key == Key::None) {
        out.errors.push_back(where + "unknown key \"" + j["key"].get<std::string>() + "\"");
        continue;
      }
      if (j.contains("down")) {
        if (!j["down"].is_boolean()) {
          out.errors.push_back(where + "\"down\" must be true or false");
          continue;
        }
        step.down = j["down"].get<bool>();
      }
    } else if (j.contains("text") && j["text"].is_string()) {
      step.text = j["text"].get<std::string>();
    } else if (j.contains("compose") && j["compose"].is_string()) {
      step.compose = j["compose"].get<std::string>();
    } else {
      out.errors.push_back(where + "needs \"click\", \"key\", \"text\" or \"compose\"");
      continue;
    }
    out.steps.push_back(std::move(step));
    if (end == text.size()) break;
  }
  // Lines may be written out of time order, but OnFrame stops at the first step not yet due, so it
  // needs them sorted.
  std::stable_sort(out.steps.begin(), out.steps.end(),
                   [](const InputStep& a, const InputStep& b) { return a.t < b.t; });
  return out;
}

UIButton* FindClickTarget(Scene& scene, std::string_view textOrPath) {
  UIButton* found = nullptr;
  // The last one in hierarchy order is drawn on top.
  for (UIButton* b : scene.FindAllOfType<UIButton>()) {
    if (!b->isActiveAndEnabled() || !b->IsInteractable()) continue;
    if (PathOf(b->entity()) == textOrPath || ShowsText(b->entity(), textOrPath)) found = b;
  }
  return found;
}

void InputScriptPlayer::SetScript(ParsedInputScript script) {
  script_ = std::move(script);
  next_ = 0;
  errorsReported_ = false;
}

void InputScriptPlayer::OnFrame() {
  if (!errorsReported_) {
    errorsReported_ = true;
    for (const std::string& e : script_.errors) ReportError(e);
  }
  // The game's own time, not the wall clock: on a slow machine a window's frames are capped,
  // so the game lives through less than the wall clock shows and the script keeps in step.
  const double now = clock().unscaledTime;
  bool applied = false;
  // The small tolerance absorbs rounding in summed frame times: ten additions of 0.1 in double
  // give just under 1.0, which would delay a step at 1.0 by a frame.
  while (next_ < script_.steps.size() && script_.steps[next_].t <= now + 1e-9) {
    Apply(script_.steps[next_++]);
    applied = true;
  }
  // Counts frames since a step was last applied; finished() needs it above 2, so it turns true on
  // the third frame without one.
  framesSinceLast_ = applied ? 0 : framesSinceLast_ + 1;
}

void InputScriptPlayer::Apply(const InputStep& step) {
  Input& input = Input::Current();
  if (step.text) {
    input.InjectText(*step.text);
    return;
  }
  // Tests presence, not content: an empty string is still passed on, since it ends a composition.
  if (step.compose) {
    input.InjectComposition(*step.compose);
    return;
  }
  if (step.click.empty()) {
    if (step.down.has_value()) {
      input.InjectKey(step.key, *step.down);
    } else {
      input.InjectKey(step.key, true);
      input.InjectKey(step.key, false);
    }
    return;
  }
  UIButton* button = FindClickTarget(scene(), step.click);
  if (button == nullptr) {
    ReportError("no visible, pressable widget \"" + step.click + "\"");
    return;
  }
  UISystem& ui = scene().GetOrAddSystem<UISystem>();
  // Lay out before reading the rectangle and casting the ray, so both use positions for the
  // current screen size.
  ui.Layout(Screen::Width(), Screen::Height());
  const auto* rect = button->GetComponent<UIRect>();
  if (rect == nullptr) {
    ReportError("widget \"" + step.click + "\" has no rectangle on screen");
    return;
  }
  const core::Vec2 at = Centre(rect->screenRect());
  // Only the centre point is tested, so a button covered there is refused even if its edges are
  // free.
  if (ui.HandlerFor(ui.Raycast(at)) != button) {
    ReportError("widget \"" + step.click + "\" is covered by another");
    return;
  }
  input.InjectClick(at);
}

}  // namespace engine
