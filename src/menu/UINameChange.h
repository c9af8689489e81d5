#pragma once
// The player-name editor: a label showing the saved name and a text field to change it.
// The field takes typed text and the system input method (so Chinese names can be typed);
// the on-screen keys under `keyboard` type into it too, for touch and gamepads: a key
// button types its label's text, "Backspace" removes the last character and "Space" types
// a space. The name is saved as "PlayerName" and names the player's car in the standings.
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UIText.h"

namespace game {

class UINameChange : public engine::Component {
 public:
  static constexpr const char* kDefaultName = "玩家";
  static constexpr int kMaxCharacters = 12;  // the longest name the standings show in full

  std::string currentName;
  engine::Ref<engine::UIInputField> getTextFrom;  // where the new name is typed
  engine::Ref<engine::UIText> setTextIn;          // shows the current name
  engine::Ref<engine::Entity> panel;              // the editor, shown by btnOpen
  engine::Ref<engine::UIButton> btnOpen;
  engine::Ref<engine::UIButton> btnSave;
  engine::Ref<engine::UIButton> btnCancel;
  engine::Ref<engine::Entity> keyboard;  // parent of the on-screen key buttons

  template <class V>
  void Visit(V& v) {
    v("getTextFrom", getTextFrom);
    v("setTextIn", setTextIn);
    v("panel", panel);
    v("btnOpen", btnOpen);
    v("btnSave", btnSave);
    v("btnCancel", btnCancel);
    v("keyboard", keyboard);
  }

  void OnCreate() override;

  // Takes the field's text as the name, shows and saves it, and closes the editor.
  void SaveName();
  // Puts the current name back in the field and closes the editor.
  void Cancel();
  // Opens the editor with the field focused for typing.
  void Open();
  // An on-screen key: its caption typed, or the Backspace/Space key's action.
  void Type(const std::string& key);

 private:
  void ShowName();
  void Close();
};

}  // namespace game
