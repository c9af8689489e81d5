#pragma once
// One entry of a track list: the track's picture and name, its price with a lock while it
// is not bought, a video mark when a rewarded video can win it, and a frame round the
// selected one. Tapping it (or pressing it with keys or a pad) selects or buys the track.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

class UITrackSelectionElement : public engine::Component {
 public:
  engine::Ref<engine::Entity> locked;  // lock indicator, with the price
  engine::Ref<engine::UIText> costUnlock;
  engine::Ref<engine::UIText> trackName;
  engine::Ref<engine::UIImage> image;
  engine::Ref<engine::Entity> borderSelected;  // selection frame
  engine::Ref<engine::Entity> videoIcon;       // shown when a video can win the track
  engine::Ref<engine::UIButton> button;        // the tap on the entry
  int track = -1;                              // its record in the screen's list

  template <class V>
  void Visit(V& v) {
    v("locked", locked);
    v("costUnlock", costUnlock);
    v("trackName", trackName);
    v("image", image);
    v("borderSelected", borderSelected);
    v("videoIcon", videoIcon);
    v("button", button);
  }
};

}  // namespace game
