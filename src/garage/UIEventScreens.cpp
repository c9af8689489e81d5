/*
 * Wires the buttons of the event screens to two actions: Go switches the menu to another screen,
 * and Start leaves the current one for a scene. Forward buttons are wired one by one, while back
 * buttons and the back key are wired from a table.
 */
#include "garage/UIEventScreens.h"

#include <iterator>
#include <utility>

#include "engine/data/Reflection.h"
#include "garage/UIMain.h"
#include "menu/SceneSwitch.h"
#include "platform/Widgets.h"

VAROKETT_COMPONENT(game::UIEventScreens);

namespace game {

using widgets::BackGoesTo;
using widgets::OnClick;

void UIEventScreens::OnCreate() {
  OnClick(btnDerby, [this] { Go(pnlArenas); });
  OnClick(btnTracksNext, [this] { Go(pnlRaceSettings); });
  OnClick(btnArenasNext, [this] { Go(pnlDemoSettings); });
  OnClick(btnRaceStart, [this] { Start(pnlRaceSettings, kRaceScene); });
  OnClick(btnDemoStart, [this] { Start(pnlDemoSettings, kDerbyScene); });
  // An empty target is the menu's main page.
  const EntityRef mainPage;
  const std::pair<const ButtonRef*, EntityRef> backs[] = {{&btnTracksBack, mainPage},
                                                          {&btnRaceSettingsBack, pnlTracks},
                                                          {&btnArenasBack, mainPage},
                                                          {&btnDemoSettingsBack, pnlArenas}};
  // Runs parallel to backs: entry i is the screen that holds back button i, so both lists must
  // keep the same order and length.
  const EntityRef screens[] = {pnlTracks, pnlRaceSettings, pnlArenas, pnlDemoSettings};
  for (size_t i = 0; i < std::size(backs); ++i) {
    const EntityRef to = backs[i].second;
    OnClick(*backs[i].first, [this, to] { Go(to); });
    BackGoesTo(screens[i], [this, to] { Go(to); });
  }
}

// Needs the menu; without it a tap does nothing.
void UIEventScreens::Go(const EntityRef& screen) {
  UIMain* menu = UIMain::I();
  if (menu != nullptr) menu->ShowScreen(screen ? screen.get() : menu->pnlMain.get());
}

// The scene loads only if the screen being left still exists.
void UIEventScreens::Start(const EntityRef& from, const char* scene) {
  if (engine::Entity* screen = from.get()) LeaveScreenFor(*screen, scene);
}

}  // namespace game
