/*
 * Fills a label from the language table, either on request through Show or every frame for a label
 * that carries the component.
 */
#include "platform/LocalizationText.h"

#include "engine/data/Reflection.h"
#include "engine/ui/UIText.h"
#include "platform/LocalizationManager.h"

namespace game {

VAROKETT_COMPONENT(LocalizationText);

void LocalizationText::Show(engine::UIText& label, const std::string& key, const std::string& fallback) {
  // The key changes before the text: with the old key still in place, the next frame's Relabel
  // would put the old text back.
  if (auto* marked = label.GetComponent<LocalizationText>()) marked->key = key;
  label.SetText(LocalizationManager::GetInstance().Text(key, fallback));
}

void LocalizationText::Relabel() {
  engine::UIText* label = GetComponent<engine::UIText>();
  if (label == nullptr) return;
  std::optional<std::string> value = LocalizationManager::GetInstance().GetValue(key);
  if (!value) return;
  std::string text = LocalizationManager::WithLineBreaks(std::move(*value));
  if (label->text != text) label->SetText(std::move(text));
}

}  // namespace game
