#include "replay/ReplayStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"
#include "support/TempStore.h"

namespace {

namespace fs = std::filesystem;

game::ReplayRecord Drive(int samples) {
  game::ReplayRecord r;
  r.scene = "TracksRacing";
  game::ReplayCarRecord car;
  car.name = "Player";
  car.tag = "Player";
  car.carId = 1;
  for (int i = 0; i < samples; ++i) {
    game::ReplayPose p;
    const float t = static_cast<float>(i) * 0.02f;
    p.pos = core::Vec3(50.0f * std::sin(t), 0.5f, 30.0f * t);
    p.rot = core::Euler(core::Vec3(0.0f, 40.0f * t, 0.0f));
    car.poses.push_back(p);
  }
  r.cars.push_back(std::move(car));
  return r;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// The disk fills while a finished event is saved or a replay is kept: each says it failed,
// nothing half-written is left among the replays, and the replay saved before stays whole.
TEST(ReplayStore, WithNoRoomLeftNothingHalfWrittenStaysAndEarlierReplaysAreWhole) {
  const testsupport::TempDir dir;
  const fs::path folder = dir.Path() / "replays";
  const game::ReplayRecord record = Drive(400);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    game::ReplayStore store(folder);
    const auto first = store.SaveFinished(record);
    if (!first) _exit(10);
    // A file-size limit of half a replay: writing starts, then fails the way a full disk does.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    const rlimit tight{fs::file_size(*first) / 2, limit.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &tight) != 0) _exit(12);
    std::string error;
    if (store.SaveFinished(record, &error) || error.empty()) _exit(13);
    error.clear();
    if (store.Keep(*first, &error) || error.empty()) _exit(14);
    error.clear();
    if (store.SaveKept(record, &error) || error.empty()) _exit(15);
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the numbered checks in the child";
  const std::vector<std::string> names = Names(folder);
  ASSERT_EQ(names.size(), 1u) << names.back();
  const game::ReplayReadResult read = game::ReadReplayFile(folder / names.front());
  ASSERT_TRUE(read.record) << read.error;
  EXPECT_EQ(read.record->sampleCount(), 400u);
}

}  // namespace
