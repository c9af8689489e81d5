#pragma once
// The way from the main menu into an event: the race button opens the track list, whose
// next button opens the race settings, whose start button loads the racing scene; the
// derby button opens the arena list, then the derby's difficulty picker, then the derby.
// Each back button (and the back key) returns one screen. The screens are the menu's
// (UIMain shows one at a time); the choices travel in UtilityData.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"

namespace game {

class UIEventScreens : public engine::Component {
 public:
  using EntityRef = engine::Ref<engine::Entity>;
  using ButtonRef = engine::Ref<engine::UIButton>;

  EntityRef pnlTracks, pnlRaceSettings, pnlArenas, pnlDemoSettings;
  ButtonRef btnDerby;  // on the main page (the race button is the menu's own)
  ButtonRef btnTracksBack, btnTracksNext, btnRaceSettingsBack, btnRaceStart;
  ButtonRef btnArenasBack, btnArenasNext, btnDemoSettingsBack, btnDemoStart;

  template <class V>
  void Visit(V& v) {
    v("pnlTracks", pnlTracks);
    v("pnlRaceSettings", pnlRaceSettings);
    v("pnlArenas", pnlArenas);
    v("pnlDemoSettings", pnlDemoSettings);
    v("btnDerby", btnDerby);
    v("btnTracksBack", btnTracksBack);
    v("btnTracksNext", btnTracksNext);
    v("btnRaceSettingsBack", btnRaceSettingsBack);
    v("btnRaceStart", btnRaceStart);
    v("btnArenasBack", btnArenasBack);
    v("btnArenasNext", btnArenasNext);
    v("btnDemoSettingsBack", btnDemoSettingsBack);
    v("btnDemoStart", btnDemoStart);
  }

  void OnCreate() override;

  static constexpr const char* kRaceScene = "TracksRacing";
  static constexpr const char* kDerbyScene = "TracksDemolition";

 private:
  void Go(const EntityRef& screen);
  void Start(const EntityRef& from, const char* scene);
};

}  // namespace game
