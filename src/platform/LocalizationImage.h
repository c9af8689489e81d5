#pragma once
// A picture marked for translation: the image on the same object shows `zh` while the
// language is Chinese and `en` while it is English; any other language leaves it as it is.
#include <string>

#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace game {

class LocalizationImage : public engine::Component {
 public:
  std::string key;  // the language the picture was last set for
  engine::AssetRef<engine::Texture> zh;
  engine::AssetRef<engine::Texture> en;

  template <class V>
  void Visit(V& v) {
    v("key", key);
    v("zh", zh);
    v("en", en);
  }

  void OnBegin() override { Repaint(); }
  void OnFrame() override { Repaint(); }

 private:
  void Repaint();
};

}  // namespace game
