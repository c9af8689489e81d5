#pragma once
// A one-line text entry. A click focuses it and opens text input (the IME for Chinese);
// typed text is appended, Backspace removes a character, Return ends the edit. While the
// IME composes, the composition shows after the text without being part of it.
#include <string>

#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIPointer.h"
#include "engine/ui/UIText.h"

namespace engine {

class UIInputField : public Component, public UIPointerHandler {
 public:
  bool interactable = true;
  std::string text;
  int characterLimit = 0;     // most characters kept; 0 = no limit
  Ref<UIText> textComponent;  // shows the text
  Ref<UIText> placeholder;    // shown while empty and not focused
  core::Event onValueChanged;
  core::Event onEndEdit;

  template <class V>
  void Visit(V& v) {
    v("interactable", interactable);
    v("text", text);
    v("characterLimit", characterLimit);
    v("textComponent", textComponent);
    v("placeholder", placeholder);
  }

  bool isFocused() const { return focused_; }
  void Focus();
  // Ends editing; onEndEdit fires.
  void Unfocus();
  void SetText(std::string value);

  void OnFrame() override;
  void OnAfterFrame() override;
  void OnDisable() override;
  void OnPointerClick(const PointerEvent&) override;

 private:
  bool focused_ = false;
  long long focusedFrame_ = -1;
};

}  // namespace engine
