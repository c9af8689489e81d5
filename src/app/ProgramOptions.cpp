#include "app/ProgramOptions.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace app {

std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& out) {
  CLI::App cli{"Varokett: cars, circuits and demolition derbies"};
  cli.set_version_flag("--version", "varokett 0.1");
  cli.add_flag("--headless", out.headless, "Run with no window, GPU or sound device, as fast as possible");
  cli.add_option("--scene", out.scene, "First scene to load (MainMenu, TracksRacing, TracksDemolition, ...)");
  cli.add_option("--track", out.track, "Race track or derby arena index")->check(CLI::Range(0, 1000));
  cli.add_option("--race-type", out.raceType, "Race type 0-5")->check(CLI::Range(0, 5));
  cli.add_option("--laps", out.laps, "Number of laps")->check(CLI::Range(1, 1000));
  cli.add_option("--difficulty", out.difficulty, "Difficulty level")->check(CLI::Range(0, 100));
  cli.add_option("--car", out.car, "Car id to select before the scene loads")->check(CLI::Range(0, 100000));
  cli.add_option("--seed", out.seed, "Seed of the shared random generator");
  cli.add_flag("--autopilot", out.autopilot, "The computer drives the player's car");
  cli.add_option("--time-limit", out.timeLimit, "Stop after this many simulated seconds")
      ->check(CLI::Range(0.001, 1.0e7));
  cli.add_option("--frames", out.frames, "Stop after this many frames")->check(CLI::Range(1LL, 1000000000LL));
  cli.add_option("--data-dir", out.dataDir, "Folder of the saved-settings database (also VAROKETT_DATA_DIR)");
  cli.add_option("--report", out.report, "Write the event report as JSON lines to FILE ('-' for stdout)");
  auto* shot = cli.add_option("--screenshot", out.screenshot, "Save a PNG of the frame at --at seconds");
  cli.add_option("--at", out.at, "Simulated seconds of the screenshot")->check(CLI::Range(0.0, 1.0e7))->needs(shot);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return 2;
  }
  if (!out.screenshot.empty() && !out.at) out.at = 0.0;
  return std::nullopt;
}

}  // namespace app
