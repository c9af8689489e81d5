#pragma once
// The options screen: a list of entries, each cycling through its named options with a
// left and a right button. An entry's choice is saved under its key the moment it changes
// and applied at once (the on-screen controls reloaded, the graphics quality re-applied,
// the sound-effect factor or the music volume set, the language switched); every entry is
// applied once when the screen is created, so saved choices hold from the start.
//
// An entry is saved as an int (the option's index), or, when it names `optionValues`, as
// the text of the chosen option (the language entry saves "zh" or "en" under "lang"). A
// saved value outside the entry's options falls back to the entry's scene value. Option
// names with a key of the language table are shown in the interface's language and follow
// a switch at once.
#include <string>
#include <vector>

#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"

namespace game {

class UISettings : public engine::Component, public engine::SceneSingleton<UISettings> {
 public:
  // What an entry's change applies (the handler its change event is bound to).
  enum class Apply { None, Controls, Graphics, Sound, Music, Language };

  struct Setting {
    std::string saveId;                     // saved key
    int curOption = 0;                      // current option index; the scene value is the default
    int options = 0;                        // number of options (set from optionNames)
    std::vector<std::string> optionNames;   // shown for each option
    std::vector<std::string> optionValues;  // when given: the text saved for each option
    std::vector<std::string> optionKeys;    // when given: each option's line of the language table
    Apply apply = Apply::None;              // what a change applies
    engine::Ref<engine::UIText> curOptionText;
    engine::Ref<engine::UIButton> btnLeft, btnRight;
    core::Event onChange;

    template <class V>
    void Visit(V& v) {
      v("saveId", saveId);
      v("curOption", curOption);
      v("optionNames", optionNames);
      v("optionValues", optionValues);
      v("optionKeys", optionKeys);
      v("apply", apply);
      v("curOptionText", curOptionText);
      v("btnLeft", btnLeft);
      v("btnRight", btnRight);
    }
  };

  std::vector<Setting> settings;

  template <class V>
  void Visit(V& v) {
    v("settings", settings);
  }

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  void OptionLeft(int i);
  void OptionRight(int i);
  void SaveSettings();

  void UpdateControls();
  void UpdateGraphics();
  void UpdateSound();
  void UpdateMusic();
  // Switches the interface to the language entry's choice.
  void UpdateLanguage();

 private:
  void Load(Setting& s);
  void Save(const Setting& s);
  void Step(int i, int by);
  static void Show(Setting& s);

  std::string shownLanguage_;  // the language the option names were last shown in
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::UISettings::Apply, {game::UISettings::Apply::None, "None"},
                    {game::UISettings::Apply::Controls, "Controls"}, {game::UISettings::Apply::Graphics, "Graphics"},
                    {game::UISettings::Apply::Sound, "Sound"}, {game::UISettings::Apply::Music, "Music"},
                    {game::UISettings::Apply::Language, "Language"});
