#pragma once
// The player's choices carried from the menu scene into the racing or demolition scene.
// Not saved: they live while the program runs.
#include <string>

namespace game {

struct UtilityData {
  UtilityData() = delete;

  static inline int raceTrack = 0;          // index of the chosen race track
  static inline int demoTrack = 0;          // index of the chosen derby arena
  static inline int difficulty = 0;         // difficulty level index; the settings screens set 1 when they open
  static inline int laps = 1;               // laps of the next race
  static inline int raceType = 0;           // race type number (Circuit 0 … TimeTrial 5)
  static inline std::string raceTrackName;  // shown in the race results title
  static inline std::string demoTrackName;  // name of the chosen arena

  // Back to the values the program starts with.
  static void Reset() {
    raceTrack = 0;
    demoTrack = 0;
    difficulty = 0;
    laps = 1;
    raceType = 0;
    raceTrackName.clear();
    demoTrackName.clear();
  }
};

}  // namespace game
