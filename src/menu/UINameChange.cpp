/*
 * Lets the player edit a name in a panel, by the input field or by on-screen keys. currentName
 * holds the accepted name and the field holds the draft: Open and Cancel copy the name into the
 * field, and only SaveName copies the draft back and stores it.
 */
#include "menu/UINameChange.h"

#include <vector>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "platform/LocalizationManager.h"
#include "platform/Widgets.h"

namespace game {

VAROKETT_COMPONENT(UINameChange);

namespace {
// Drops the last UTF-8 character.
void PopCharacter(std::string& s) {
  while (!s.empty()) {
    // UTF-8 continuation bytes have the top bits 10. For "é" (C3 A9), A9 is removed as a
    // continuation, then C3 is removed and ends the loop.
    const bool continuation = (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80;
    s.pop_back();
    if (!continuation) return;
  }
}
}  // namespace

void UINameChange::OnCreate() {
  // The unset name is the player's default word in the chosen language.
  currentName = Serialization::GetString(SaveKeys::kPlayerName, LocalizationManager::GetInstance().Name(kDefaultName));
  if (engine::UIInputField* field = getTextFrom.get()) field->characterLimit = kMaxCharacters;
  ShowName();
  widgets::OnClick(btnOpen, [this] { Open(); });
  widgets::OnClick(btnSave, [this] { SaveName(); });
  widgets::OnClick(btnCancel, [this] { Cancel(); });
  widgets::BackGoesTo(panel, [this] { Cancel(); });
  if (engine::Entity* keys = keyboard.get()) {
    // Inactive keys are included, so keys hidden at this moment work as well.
    for (engine::UIButton* b : keys->GetComponentsInChildren<engine::UIButton>(true)) {
      const std::string name = b->entity().name();
      const auto* caption = b->entity().GetComponentInChildren<engine::UIText>(true);
      // Backspace and Space are known by entity name, whatever their caption; other keys type
      // their caption as it reads now, since the lambda keeps a copy.
      const std::string key = name == "Backspace" || name == "Space" || caption == nullptr ? name : caption->text;
      b->onClick.Add([this, key] { Type(key); });
    }
  }
}

void UINameChange::ShowName() {
  if (engine::UIText* label = setTextIn.get()) label->SetText(currentName);
  if (engine::UIInputField* field = getTextFrom.get()) {
    field->SetText(currentName);
    // Takes the text back from the field, so the label matches what the field really holds.
    if (engine::UIText* shown = field->textComponent.get()) shown->SetText(field->text);
  }
}

void UINameChange::SaveName() {
  if (engine::UIInputField* field = getTextFrom.get()) currentName = field->text;
  if (engine::UIText* label = setTextIn.get()) label->SetText(currentName);
  Serialization::SetString(SaveKeys::kPlayerName, currentName);
  Close();
}

void UINameChange::Cancel() {
  // Throws the draft away.
  if (engine::UIInputField* field = getTextFrom.get()) field->SetText(currentName);
  Close();
}

void UINameChange::Open() {
  if (engine::UIInputField* field = getTextFrom.get()) field->SetText(currentName);
  widgets::Show(panel, true);
  if (engine::UIInputField* field = getTextFrom.get()) field->Focus();
}

void UINameChange::Close() {
  if (engine::UIInputField* field = getTextFrom.get()) field->Unfocus();
  widgets::Show(panel, false);
}

void UINameChange::Type(const std::string& key) {
  engine::UIInputField* field = getTextFrom.get();
  if (field == nullptr) return;
  std::string next = field->text;
  if (key == "Backspace") {
    PopCharacter(next);
  } else {
    // Characters go at the end of the text, and Backspace likewise removes from the end.
    next += key == "Space" ? " " : key;
  }
  field->SetText(std::move(next));
}

}  // namespace game
