/*
 * Passes green from one group of stop zones to the next, timing each phase from activeSince, the
 * game time of the active group's last green.
 */
#include "traffic/TrafficLightGroup.h"

#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"
#include "traffic/StopZone.h"

namespace game {

VAROKETT_COMPONENT(TrafficLightGroup);

void TrafficLightGroup::SetGroup(Group& group, bool green) {
  for (auto& light : group.lights) {
    if (!light) continue;
    if (green) {
      light->Green();
    } else {
      light->Red();
    }
  }
}

void TrafficLightGroup::OnBegin() {
  for (Group& g : groups) SetGroup(g, false);
  active = 0;
  if (groups.empty()) return;
  SetGroup(groups[0], true);
  groups[0].activeSince = clock().time;
}

void TrafficLightGroup::OnFrame() {
  if (groups.empty()) return;
  if (active < 0 || active >= static_cast<int>(groups.size())) active = 0;
  Group& current = groups[static_cast<size_t>(active)];
  const double now = clock().time;
  const double green = now - current.activeSince;
  // Runs on every frame of the all-red gap; a zone that is already red ignores Red(), so its held
  // cars stay known.
  if (green >= current.activeFor) SetGroup(current, false);
  // With activeFor 10 and switchTime 2, red starts at 10 s and the next green at 12 s.
  if (green >= current.activeFor + switchTime) {
    active = (active + 1) % static_cast<int>(groups.size());
    Group& next = groups[static_cast<size_t>(active)];
    SetGroup(next, true);
    next.activeSince = now;
  }
}

}  // namespace game
