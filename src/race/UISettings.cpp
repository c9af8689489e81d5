/*
 * Connects each entry's buttons and change event, loads its stored choice, and turns that choice
 * into a label on screen and a call to the subsystem it controls. A button press goes through
 * Step, which moves the index, redraws the label, stores the choice and then raises onChange,
 * whose handler does the applying. The handlers receive no value: the music one reads the stored
 * setting back, so storing has to come before the event.
 */
#include "race/UISettings.h"

#include <algorithm>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"
#include "platform/AudioManager.h"
#include "platform/BackgroundMusic.h"
#include "platform/LocalizationManager.h"
#include "vehicle/MobileControls.h"

VAROKETT_COMPONENT(game::UISettings);

namespace game {

namespace {
// Goes round by one step only: with 3 options, 3 becomes 0 and -1 becomes 2. An overshoot of any
// size lands on the nearest end's opposite, not on a remainder.
int Wrap(int option, int options) {
  if (options <= 0) return 0;
  if (option < 0) return options - 1;
  if (option >= options) return 0;
  return option;
}
}  // namespace

void UISettings::OnCreate() {
  SetInstance(this);
  for (size_t n = 0; n < settings.size(); ++n) {
    Setting& s = settings[n];
    const int i = static_cast<int>(n);
    switch (s.apply) {
      case Apply::Controls: s.onChange.Add([this] { UpdateControls(); }); break;
      case Apply::Graphics: s.onChange.Add([this] { UpdateGraphics(); }); break;
      case Apply::Sound: s.onChange.Add([this] { UpdateSound(); }); break;
      case Apply::Music: s.onChange.Add([this] { UpdateMusic(); }); break;
      case Apply::Language:
        // The manager settles the first launch's language before the entry reads it.
        LocalizationManager::GetInstance();
        s.onChange.Add([this] { UpdateLanguage(); });
        break;
      case Apply::None: break;
    }
    // The buttons capture the entry's index rather than a reference, and Step checks that index
    // against the list on every press.
    if (engine::UIButton* b = s.btnLeft.get()) b->onClick.Add([this, i] { OptionLeft(i); });
    if (engine::UIButton* b = s.btnRight.get()) b->onClick.Add([this, i] { OptionRight(i); });
    // The count has to be set before Load and Show, which both check the option index against it.
    s.options = static_cast<int>(s.optionNames.size());
    Load(s);
    Show(s);
    s.onChange.Invoke();
  }
  shownLanguage_ = LocalizationManager::GetInstance().language;
}

void UISettings::OnFrame() {
  const std::string& language = LocalizationManager::GetInstance().language;
  if (language == shownLanguage_) return;
  shownLanguage_ = language;
  for (Setting& s : settings) Show(s);
}

void UISettings::OnDestroy() { ClearInstance(this); }

// The scene's index is first clamped into range, so it can serve as the fallback: with 3 options,
// a scene value of 7 becomes 2. With no options the result is 0.
void UISettings::Load(Setting& s) {
  const int fallback = std::clamp(s.curOption, 0, std::max(s.options - 1, 0));
  if (!s.optionValues.empty()) {
    const std::string saved = Serialization::GetString(s.saveId);
    const auto it = std::find(s.optionValues.begin(), s.optionValues.end(), saved);
    const int index = static_cast<int>(it - s.optionValues.begin());
    // There may be more values than names, so a matching text beyond the last named option also
    // counts as not found.
    s.curOption = it != s.optionValues.end() && index < s.options ? index : fallback;
    return;
  }
  const int saved = Serialization::GetInt(s.saveId, fallback);
  s.curOption = saved >= 0 && saved < s.options ? saved : fallback;
}

void UISettings::Save(const Setting& s) {
  if (s.saveId.empty()) return;
  if (!s.optionValues.empty()) {
    if (s.curOption >= 0 && s.curOption < static_cast<int>(s.optionValues.size()))
      Serialization::SetString(s.saveId, s.optionValues[static_cast<size_t>(s.curOption)]);
    return;
  }
  Serialization::SetInt(s.saveId, s.curOption);
}

void UISettings::Show(Setting& s) {
  engine::UIText* text = s.curOptionText.get();
  if (text == nullptr || s.curOption < 0 || s.curOption >= s.options) return;
  const auto i = static_cast<size_t>(s.curOption);
  const std::string& name = s.optionNames[i];
  // The plain name doubles as the default text passed to the lookup, and is used directly when the
  // option has no key or an empty one.
  text->text = i < s.optionKeys.size() && !s.optionKeys[i].empty()
                   ? LocalizationManager::GetInstance().Text(s.optionKeys[i], name)
                   : name;
}

void UISettings::Step(int i, int by) {
  if (i < 0 || i >= static_cast<int>(settings.size())) return;
  Setting& s = settings[static_cast<size_t>(i)];
  s.curOption = Wrap(s.curOption + by, s.options);
  Show(s);
  Save(s);
  s.onChange.Invoke();
}

void UISettings::OptionLeft(int i) { Step(i, -1); }
void UISettings::OptionRight(int i) { Step(i, +1); }

void UISettings::SaveSettings() {
  for (const Setting& s : settings) Save(s);
}

void UISettings::UpdateControls() {
  if (MobileControls* controls = MobileControls::I()) controls->ReloadControls();
}

void UISettings::UpdateGraphics() {
  if (Utility* shell = Utility::Existing()) shell->ApplyGraphicsQuality();
}

void UISettings::UpdateSound() {
  if (AudioManager* audio = AudioManager::I()) audio->volumeMulSounds = AudioManager::SavedSoundsFactor();
}

void UISettings::UpdateMusic() {
  if (BackgroundMusic* music = BackgroundMusic::I()) music->SetVolume(Serialization::GetMusic() ? 1.0f : 0.0f);
}

void UISettings::UpdateLanguage() {
  // The first language entry with a valid value decides; later ones are ignored.
  for (const Setting& s : settings) {
    if (s.apply != Apply::Language || s.curOption < 0 || s.curOption >= static_cast<int>(s.optionValues.size()))
      continue;
    LocalizationManager::GetInstance().setLang(s.optionValues[static_cast<size_t>(s.curOption)]);
    return;
  }
}

}  // namespace game
