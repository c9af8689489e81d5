#pragma once
// A quick sound toggle for a menu corner: two indicator objects, `music_on` shown while the
// saved "music" is 1 and `music_off` while it is 0, and the listener's master volume
// following it (so off silences every sound, not only the music). When an indicator is a
// button, pressing it flips the toggle. "music" is set to 1 the first time it is missing.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"

namespace game {

class MusicManager : public engine::Component {
 public:
  engine::Ref<engine::Entity> music_on, music_off;

  template <class V>
  void Visit(V& v) {
    v("music_on", music_on);
    v("music_off", music_off);
  }

  void OnBegin() override;
  void OnFrame() override;

  void setMusic(int i);
};

}  // namespace game
