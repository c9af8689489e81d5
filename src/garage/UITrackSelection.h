#pragma once
// The list of race tracks or of derby arenas (one screen each) in the main menu. Choosing a
// bought or free track selects it for the next event (its index and name go to
// UtilityData); a locked one is bought with coins after a confirmation, or won with a
// rewarded video when the coins fall short and videos are offered. Ownership is saved
// under the type's name and the track's index ("Race_2", "Demo_1").
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "garage/UITrackSelectionElement.h"

namespace game {

enum class TrackType { Demo = 0, Race = 1 };

class UITrackSelection : public engine::Component {
 public:
  struct Track {
    std::string name;  // shown, and the results title's track name
    int index = 0;     // the track's index in the event scene's list
    engine::AssetRef<engine::Texture> image;
    int costUnlock = 0;                                 // coins; 0 or less: free
    engine::Ref<UITrackSelectionElement> trackElement;  // the list entry made for it

    template <class V>
    void Visit(V& v) {
      v("name", name);
      v("index", index);
      v("image", image);
      v("costUnlock", costUnlock);
    }
  };

  TrackType type = TrackType::Race;
  engine::Ref<engine::Entity> trackPrefab;  // the entry template, inside the list
  core::Vec2 elementSpacing{0.0f};          // offset from one entry to the next (canvas units)
  engine::Ref<engine::Entity> trackUnlockPanel;
  engine::Ref<engine::UIImage> trackUnlockPanelImage;
  engine::Ref<engine::UIText> trackUnlockPanelText;
  engine::Ref<engine::UIButton> btnUnlockConfirm, btnUnlockCancel;
  std::vector<Track> tracks;
  int unlockTrack = -1;  // the record being bought, or -1

  template <class V>
  void Visit(V& v) {
    v("trackType", type);  // "type" names the component in scene files
    v("trackPrefab", trackPrefab);
    v("elementSpacing", elementSpacing);
    v("trackUnlockPanel", trackUnlockPanel);
    v("trackUnlockPanelImage", trackUnlockPanelImage);
    v("trackUnlockPanelText", trackUnlockPanelText);
    v("btnUnlockConfirm", btnUnlockConfirm);
    v("btnUnlockCancel", btnUnlockCancel);
    v("tracks", tracks);
  }

  void OnCreate() override;
  void OnBegin() override;

  // The tap on an entry.
  void SelectOrUnlockTrack(UITrackSelectionElement& tE);
  // The purchase panel's confirmation.
  void UnlockTrack();
  void Refresh();

  bool Unlocked(const Track& track) const;
  // The index this screen's type has selected in UtilityData.
  int SelectedIndex() const;
  // "Race_2": the saved ownership flag's key.
  std::string SaveKey(const Track& track) const;

 private:
  void MakeElements();
  void Select(const Track& track);
  void Bought(int record);
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::TrackType, {game::TrackType::Demo, "Demo"}, {game::TrackType::Race, "Race"});
