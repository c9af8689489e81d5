// A finished headless race leaves its replay in the data folder, and `--replay FILE` plays
// it once through (with a picture when asked); a file that cannot be played is said in
// words with exit code 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "replay/ReplayStore.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

namespace fs = std::filesystem;

// The stream closes on return, so the bytes are flushed before a program run opens the file.
void WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(SavedReplay, AFinishedRaceIsSavedAndPlaysBackFromItsFile) {
  const testsupport::TempDir scratch;
  // Only a path so far: the race run is handed a data folder that does not exist yet.
  const fs::path dir = scratch / "store";
  const auto race = testsupport::RunVarokett(
      "--headless --scene TracksRacing --track 0 --laps 1 --seed 2 --autopilot --time-limit 400 --report '' "
      "--data-dir " +
      dir.string());
  ASSERT_EQ(race.exitCode, 0) << race.err;
  const auto files = game::ReplayStore(dir / "replays").AutoFiles();
  // Fatal on failure, because files[0] is used from here on.
  ASSERT_EQ(files.size(), 1u);

  const auto play =
      testsupport::RunVarokett("--headless --replay " + files[0].string() + " --report - --data-dir " + dir.string());
  EXPECT_EQ(play.exitCode, 0) << play.err;
  EXPECT_NE(play.out.find("\"event\":\"replay\""), std::string::npos) << play.out;
  EXPECT_NE(play.out.find("\"ended\":true"), std::string::npos) << "one pass through ends the run";
  const fs::path shot = dir / "replay.png";
  const auto picture = testsupport::RunVarokett("--headless --replay " + files[0].string() + " --screenshot " +
                                                shot.string() + " --at 5 --data-dir " + dir.string());
  EXPECT_EQ(picture.exitCode, 0) << picture.err;
  // file_size throws when there is no picture, which also fails the test.
  EXPECT_GT(fs::file_size(shot), 10000u);

  // Damaged copies of the same file.
  std::ifstream in(files[0], std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Damage {
    const char* name;
    std::vector<char> bytes;
    const char* said;
  };
  std::vector<char> flipped = bytes;
  // XOR with a nonzero value always changes the byte while the length stays the same, so a length
  // check alone cannot notice it.
  flipped[bytes.size() / 2] ^= 0x21;
  std::vector<char> future = bytes;
  // This also alters one byte, yet the expected answer is "newer version", not "damaged".
  future[8] = 9;
  // The cut copy keeps the first third, so 3000 bytes would leave 1000 with the start intact. The
  // foreign one has just 6 bytes but must be called no replay rather than cut short.
  const Damage damages[] = {
      {"cut", std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 3)),
       "cut short"},
      {"flipped", flipped, "damaged"},
      {"future", future, "newer version"},
      {"foreign", std::vector<char>{'h', 'e', 'l', 'l', 'o', '\n'}, "not a Varokett replay"},
  };
  for (const Damage& d : damages) {
    const fs::path path = dir / (std::string(d.name) + ".vkreplay");
    WriteBytes(path, d.bytes);
    const auto run = testsupport::RunVarokett("--headless --replay " + path.string() + " --data-dir " + dir.string());
    EXPECT_EQ(run.exitCode, 2) << d.name;
    // The message must name the exact path given; the reason is checked separately below.
    EXPECT_NE(run.err.find("Cannot play the replay " + path.string() + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(d.said), std::string::npos) << d.name << ": " << run.err;
  }
  // A failed ASSERT returns before this, and then the destructor of scratch removes the folder.
  fs::remove_all(dir);
}

}  // namespace
