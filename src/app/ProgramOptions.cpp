/*
 * Declares the command line on a CLI11 app whose options are bound directly to the fields of the
 * caller's ProgramOptions, then parses argv and turns the outcome into "run" or an exit code.
 * Checks on single values hang on the options as validators; the one rule that compares two
 * options runs after the parse, inside the same try block, so that its failure is reported like
 * any other. Defaults that depend on another option are filled in last, once everything has been
 * accepted.
 */
#include "app/ProgramOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>

namespace app {
namespace {

// CLI11 reads an empty value as the type's default ("" as seed 0, as no time limit, as the
// default save folder); a value left empty is a mistake, not a choice.
const CLI::Validator kNotEmpty([](std::string& value) { return value.empty() ? "the value is empty" : ""; }, "");

// Range checks let NaN through (every comparison with it is false).
const CLI::Validator kFinite(
    [](std::string& value) {
      double number = 0.0;
      // Text that is not a number passes here and is left to the range check and the conversion,
      // so only values such as "nan" or "inf" get this message.
      if (!CLI::detail::lexical_cast(value, number) || std::isfinite(number)) return std::string();
      return value + " is not a finite number";
    },
    "");

}  // namespace

std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& out) {
  CLI::App cli{"Varokett: cars, circuits and demolition derbies"};
  cli.set_version_flag("--version", "varokett 0.1");
  cli.add_flag("--headless", out.headless, "Run with no window, GPU or sound device, as fast as possible");
  cli.add_option("--scene", out.scene, "First scene to load (MainMenu, TracksRacing, TracksDemolition, ...)")
      ->check(kNotEmpty);
  cli.add_option("--track", out.track, "Race track or derby arena index")->check(kNotEmpty)->check(CLI::Range(0, 1000));
  cli.add_option("--race-type", out.raceType, "Race type 0-5")->check(kNotEmpty)->check(CLI::Range(0, 5));
  cli.add_option("--laps", out.laps, "Number of laps")->check(kNotEmpty)->check(CLI::Range(1, 1000));
  cli.add_option("--difficulty", out.difficulty, "Difficulty level")->check(kNotEmpty)->check(CLI::Range(0, 100));
  cli.add_option("--car", out.car, "Car id (from the catalogue) to select before the scene loads")
      ->check(kNotEmpty)
      ->check(CLI::Range(0, 100000));
  cli.add_option("--seed", out.seed, "Seed of the shared random generator")->check(kNotEmpty);
  cli.add_flag("--autopilot", out.autopilot, "The computer drives the player's car");
  auto* timeLimit = cli.add_option("--time-limit", out.timeLimit, "Stop after this many simulated seconds")
                        ->check(kNotEmpty)
                        ->check(kFinite)
                        ->check(CLI::Range(0.001, 1.0e7));
  cli.add_option("--frames", out.frames, "Stop after this many frames")
      ->check(kNotEmpty)
      ->check(CLI::Range(1LL, 1000000000LL));
  cli.add_option("--data-dir", out.dataDir, "Folder of the saved-settings database (also VAROKETT_DATA_DIR)")
      ->check(kNotEmpty);
  cli.add_option("--report", out.report, "Write the event report as JSON lines to FILE ('-' for stdout)");
  auto* shot =
      cli.add_option("--screenshot", out.screenshot, "Save a PNG of the frame at --at seconds")->check(kNotEmpty);
  // needs(shot) makes --at without --screenshot a parse error.
  auto* at = cli.add_option("--at", out.at, "Simulated seconds of the screenshot")
                 ->check(kNotEmpty)
                 ->check(kFinite)
                 ->check(CLI::Range(0.0, 1.0e7))
                 ->needs(shot);
  cli.add_option("--input", out.input, "Feed a timed input script (JSON lines) through the input layer")
      ->check(kNotEmpty)
      ->check(CLI::ExistingFile);
  cli.add_option("--replay", out.replay, "Play a saved replay FILE instead of an event")->check(kNotEmpty);
  try {
    cli.parse(argc, argv);
    // The run stops at its time limit, so a later frame would never be saved.
    if (out.at && out.timeLimit && *out.at > *out.timeLimit) {
      // The comparison is strict: --at 12 with --time-limit 10 is refused, while 10 with 10
      // passes. ValidationError derives from ParseError, so the last handler below catches it.
      throw CLI::ValidationError(
          at->get_name() + " " + at->as<std::string>(),
          "after " + timeLimit->get_name() + " " + timeLimit->as<std::string>() + ": the run stops before that frame");
    }
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests are also ParseErrors, so their handlers must stay ahead of the
    // general one; otherwise --help would leave with 2 instead of 0.
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    // CLI11 has its own code for each kind of error; exit is called for the message alone, and its
    // result is dropped in favour of 2.
    return 2;
  }
  // The frame loop dereferences `at` whenever a screenshot is asked for, so it must hold a value
  // by then.
  if (!out.screenshot.empty() && !out.at) out.at = 0.0;
  return std::nullopt;
}

}  // namespace app
