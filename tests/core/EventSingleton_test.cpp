// Listener lists, scene singletons and the log.
#include <gtest/gtest.h>

#include <string>

#include "core/Event.h"
#include "core/Log.h"
#include "engine/scene/Singleton.h"
#include "engine/testing/TestWorld.h"

namespace {

TEST(Event, AddRemoveInvokeInOrder) {
  core::Event e;
  std::string order;
  // The id returned by Add is what Remove needs later. The first Invoke appends "ab", the second
  // only "b".
  const auto a = e.Add([&] { order += "a"; });
  e.Add([&] { order += "b"; });
  e.Invoke();
  e.Remove(a);
  e.Invoke();
  EXPECT_EQ(order, "abb");
  e.RemoveAll();
  e.Invoke();
  EXPECT_EQ(order, "abb");
  EXPECT_EQ(e.Count(), 0u);
}

TEST(Event, ListenersMayChangeTheListDuringInvoke) {
  core::Event e;
  int calls = 0;
  core::Event::ListenerId self = 0;
  // The lambda captures self by reference because the id is assigned only after Add returns; a
  // copy would still hold 0. The first Invoke counts 1, and the second runs only the newly added
  // listener, giving 11.
  self = e.Add([&] {
    ++calls;
    e.Remove(self);
    e.Add([&] { calls += 10; });  // joins from the next Invoke
  });
  e.Invoke();
  EXPECT_EQ(calls, 1);
  e.Invoke();
  EXPECT_EQ(calls, 11);
}

struct Director : engine::Component, engine::SceneSingleton<Director> {
  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }
};

TEST(SceneSingleton, SetOnCreateFoundWhenEmptyClearedOnDestroy) {
  engine::TestWorld w;
  EXPECT_EQ(Director::I(), nullptr);
  auto& d = w.Add<Director>("director");
  EXPECT_EQ(Director::I(), &d);
  // DestroyNow runs OnDestroy within the call, so the instance can be checked without stepping the
  // world.
  w.scene().DestroyNow(d.entity());
  EXPECT_EQ(Director::I(), nullptr);

  // An inactive one never ran OnCreate, but the finder still reaches it.
  engine::Entity& e = w.Create("sleeping");
  e.SetActive(false);
  auto& sleeping = e.AddComponent<Director>();
  EXPECT_EQ(Director::I(), &sleeping);
}

TEST(Log, CaptureSeesExactLines) {
  core::LogCapture capture;
  core::Log::Warning("Track index out of range");
  core::Log::Info("ok");
  EXPECT_TRUE(capture.Contains(core::LogLevel::Warning, "Track index out of range"));
  EXPECT_FALSE(capture.Contains(core::LogLevel::Error, "ok"));
  // Count takes only text, while Contains also wants the level to match.
  EXPECT_EQ(capture.Count("ok"), 1);
}

// Debug lines are kept by captures but stay off standard error unless asked for.
TEST(Log, DebugLinesStayOffTheConsoleByDefault) {
  core::LogCapture capture;
  capture.Echo(true);
  // Each capture ends when its text is fetched, so the second half has to start a new one before
  // logging.
  testing::internal::CaptureStderr();
  core::Log::Debug("bridge state 3");
  core::Log::Info("race over");
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(capture.Contains(core::LogLevel::Debug, "bridge state 3"));
  EXPECT_EQ(console.find("bridge state 3"), std::string::npos);
  EXPECT_NE(console.find("[info] race over"), std::string::npos);
  core::Log::SetConsoleLevel(core::LogLevel::Debug);
  testing::internal::CaptureStderr();
  core::Log::Debug("bridge state 5");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[debug] bridge state 5"), std::string::npos);
  // The console level is shared by the whole process, so it is put back for the tests that run
  // after this one.
  core::Log::SetConsoleLevel(core::LogLevel::Info);
}

}  // namespace
