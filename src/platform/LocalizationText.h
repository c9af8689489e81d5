#pragma once
// A label marked for translation: it shows its key's text in the current language (the
// text on the label stays while the key is missing) and follows a language switch on the
// next frame.
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace engine {
class UIText;
}

namespace game {

class LocalizationText : public engine::Component {
 public:
  std::string key;  // line of the language table

  template <class V>
  void Visit(V& v) {
    v("key", key);
  }

  // Code that changes what a label says goes through here: a marked label takes the new
  // key (so it keeps following the language), any label shows the key's text now, or
  // `fallback` when the table lacks the key.
  static void Show(engine::UIText& label, const std::string& key, const std::string& fallback);

  void OnBegin() override { Relabel(); }
  void OnFrame() override { Relabel(); }

 private:
  void Relabel();
};

}  // namespace game
