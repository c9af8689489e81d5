// The game program itself, run headless as a user runs it, so its speed can be set beside
// the in-process race benchmarks of the same run (Race/Full/8 drives the same race).
// Counters, from the program's own report summary:
//   sim_per_wall  simulated seconds per wall-clock second of the program's frame loop
//   sim_s         simulated seconds the run covered
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct Summary {
  double simSeconds = 0.0;
  double wallSeconds = 0.0;
  bool found = false;
};

Summary ReadSummary(const std::filesystem::path& report) {
  Summary s;
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || j.value("event", "") != "summary") continue;
    s.simSeconds = j.value("sim_seconds", 0.0);
    s.wallSeconds = j.value("wall_seconds", 0.0);
    s.found = true;
  }
  return s;
}

// Runs the program with `args` plus a report and a private data folder; false on failure.
bool RunHeadless(const std::string& args, const std::filesystem::path& dir, Summary& out) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path report = dir / "report.jsonl";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY MESA_GL_VERSION_OVERRIDE=3.3 " +
                              std::string(VAROKETT_BINARY) + " --headless " + args + " --data-dir " + dir.string() +
                              " --report " + report.string() + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  out = ReadSummary(report);
  return status != -1 && out.found;
}

void RunProgram(benchmark::State& state, const std::string& args) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "varokett_program_bench";
  double sim = 0.0, wall = 0.0;
  for (auto _ : state) {
    Summary s;
    if (!RunHeadless(args, dir, s)) {
      state.SkipWithError("the program did not run to its summary");
      break;
    }
    sim += s.simSeconds;
    wall += s.wallSeconds;
  }
  std::filesystem::remove_all(dir);
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["sim_per_wall"] = wall > 0.0 ? sim / wall : 0.0;
  state.counters["sim_s"] = sim / runs;
}

// The race of Race/Full/8: the Oval, 8 cars, 3 laps, the player on autopilot.
void Program_Race(benchmark::State& state) {
  RunProgram(state, "--scene TracksRacing --track 0 --race-type 0 --laps 3 --difficulty 2 --seed 1 --autopilot");
}
BENCHMARK(Program_Race)->Name("Program/Race/8")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// A one-lap race with a screenshot of its 30th second: only that frame needs drawing.
void Program_Screenshot(benchmark::State& state) {
  const std::string shot = (std::filesystem::temp_directory_path() / "varokett_program_bench_shot.png").string();
  RunProgram(state,
             "--scene TracksRacing --track 0 --race-type 0 --laps 1 --difficulty 2 --seed 1 --autopilot "
             "--screenshot " +
                 shot + " --at 30");
  std::filesystem::remove(shot);
}
BENCHMARK(Program_Screenshot)->Name("Program/Screenshot")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
