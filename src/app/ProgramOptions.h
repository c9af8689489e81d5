#pragma once
// Command-line options of the game program and the headless runner.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct ProgramOptions {
  bool headless = false;              // null backends, run as fast as possible
  std::string scene;                  // first scene to load; empty: the first scene of the build list
  std::optional<int> track;           // UtilityData.raceTrack (racing) or demoTrack (derby)
  std::optional<int> raceType;        // UtilityData.raceType
  std::optional<int> laps;            // UtilityData.laps
  std::optional<int> difficulty;      // UtilityData.difficulty
  std::optional<int> car;             // saved as SelectedCarID before the scene loads
  std::optional<std::uint32_t> seed;  // seeds the shared random generator
  bool autopilot = false;             // the computer driver drives the player's car
  std::optional<double> timeLimit;    // stop after this many simulated seconds
  std::optional<long long> frames;    // stop after this many frames
  std::string dataDir;                // where the saved-settings database lives
  std::string report;                 // event report file, "-" for standard output
  std::string screenshot;             // PNG to write of the frame at `at` seconds
  std::optional<double> at;           // simulated seconds of the screenshot
  std::string input;                  // a timed input script (JSON lines)
  std::string replay;                 // a saved replay to play instead of an event
};

// Parses argv. Returns std::nullopt to run; otherwise the exit code to leave with
// (0 after --help, 2 after a bad option or value, with the message on standard error).
std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& out);

}  // namespace app
