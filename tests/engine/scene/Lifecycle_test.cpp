// Hook order and frame loop: what runs when, for the cases that go wrong in real games.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/TestWorld.h"

namespace {

using engine::Component;
using engine::Entity;
using engine::TestWorld;

// Records component hooks as text lines and compares them with expected orders, then checks the
// scene clock for the number and length of physics steps. Recorder and its variants write
// "entity.hook" through Trace into the vector g_trace points at, and LifecycleTest points it at
// its own vector for the length of one test. The FrameLoop tests leave the trace alone and read
// the clock. Both kinds drive a TestWorld with Advance, so an expected list depends on how many
// frames were run.
std::vector<std::string>* g_trace = nullptr;

void Trace(const Component& c, const char* hook) {
  // The pointer is null outside a LifecycleTest, so a hook that runs then records nothing.
  if (g_trace != nullptr) g_trace->push_back(c.entity().name() + "." + hook);
}

// Variants call the Recorder version of a hook first, so the trace line comes before whatever
// their own code sets off.
struct Recorder : Component {
  void OnCreate() override { Trace(*this, "OnCreate"); }
  void OnEnable() override { Trace(*this, "OnEnable"); }
  void OnBegin() override { Trace(*this, "OnBegin"); }
  void OnPhysicsStep() override { Trace(*this, "OnPhysicsStep"); }
  void OnFrame() override { Trace(*this, "OnFrame"); }
  void OnAfterFrame() override { Trace(*this, "OnAfterFrame"); }
  void OnDisable() override { Trace(*this, "OnDisable"); }
  void OnDestroy() override { Trace(*this, "OnDestroy"); }
};

struct SelfDestroyInCreate : Recorder {
  void OnCreate() override {
    Recorder::OnCreate();
    // Destroys the entity while its OnCreate is still running; the table expects OnDestroy next,
    // with neither OnEnable nor OnDisable.
    scene().DestroyNow(entity());
  }
};

struct DeferredDestroyInCreate : Recorder {
  void OnCreate() override {
    Recorder::OnCreate();
    // Only a request: the entity is expected to live through its whole first frame and to get
    // OnDisable and OnDestroy after OnAfterFrame.
    scene().Destroy(entity());
  }
};

struct EarlyRunner : Recorder {
  // Lower runs first, so this component precedes a plain Recorder even when it is created after
  // it.
  static constexpr int kHookOrder = -10;
};

struct Spawner : Recorder {
  void OnFrame() override {
    Recorder::OnFrame();
    if (!spawned) {
      // Set once so that two frames yield one child; otherwise every OnFrame would add another and
      // the expected list would not match.
      spawned = true;
      scene().CreateEntity("child").AddComponent<Recorder>();
    }
  }
  bool spawned = false;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &trace; }
  // The vector is a member of the fixture and dies with it, so the global pointer must not outlive
  // the test.
  void TearDown() override { g_trace = nullptr; }
  std::vector<std::string> trace;
};

struct HookCase {
  const char* name;
  // A plain function pointer takes only lambdas without captures, which is why the cases reach the
  // trace through g_trace.
  void (*act)(TestWorld&);
  std::vector<std::string> expected;
};

TEST_F(LifecycleTest, HookOrderTable) {
  const std::vector<HookCase> cases = {
      {"created active",
       [](TestWorld& w) {
         w.Create("a").AddComponent<Recorder>();
         w.Advance(1);
       },
       {"a.OnCreate", "a.OnEnable", "a.OnBegin", "a.OnPhysicsStep", "a.OnFrame", "a.OnAfterFrame"}},
      {"created inactive waits for activation",
       [](TestWorld& w) {
         Entity& e = w.Create("a");
         e.SetActive(false);
         e.AddComponent<Recorder>();
         w.Advance(1);
         e.SetActive(true);
         w.Advance(1);
       },
       {"a.OnCreate", "a.OnEnable", "a.OnBegin", "a.OnPhysicsStep", "a.OnFrame", "a.OnAfterFrame"}},
      {"disabled before OnBegin begins when enabled",
       [](TestWorld& w) {
         auto& r = w.Create("a").AddComponent<Recorder>();
         // AddComponent has already run OnCreate and OnEnable here, so OnDisable is third. OnBegin
         // waits for the second OnEnable, and OnCreate is not repeated.
         r.SetEnabled(false);
         w.Advance(1);
         r.SetEnabled(true);
         w.Advance(1);
       },
       {"a.OnCreate", "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.OnBegin", "a.OnPhysicsStep", "a.OnFrame",
        "a.OnAfterFrame"}},
      {"destroyed at once in OnCreate never enables",
       [](TestWorld& w) {
         w.Create("a").AddComponent<SelfDestroyInCreate>();
         w.Advance(2);
       },
       {"a.OnCreate", "a.OnDestroy"}},
      {"destroy requested in OnCreate takes effect at the end of the frame",
       [](TestWorld& w) {
         w.Create("a").AddComponent<DeferredDestroyInCreate>();
         w.Advance(2);
       },
       {"a.OnCreate", "a.OnEnable", "a.OnBegin", "a.OnPhysicsStep", "a.OnFrame", "a.OnAfterFrame", "a.OnDisable",
        "a.OnDestroy"}},
      {"added mid-frame starts next frame",
       [](TestWorld& w) {
         w.Create("p").AddComponent<Spawner>();
         // In frame one the child is created inside p's OnFrame and gets OnCreate and OnEnable at
         // once, but no OnAfterFrame. Frame two opens with its OnBegin, and from then on it
         // follows p in each phase.
         w.Advance(2);
       },
       {"p.OnCreate", "p.OnEnable", "p.OnBegin", "p.OnPhysicsStep", "p.OnFrame", "child.OnCreate", "child.OnEnable",
        "p.OnAfterFrame", "child.OnBegin", "p.OnPhysicsStep", "child.OnPhysicsStep", "p.OnFrame", "child.OnFrame",
        "p.OnAfterFrame", "child.OnAfterFrame"}},
      {"hook order runs lower order first, then creation order",
       [](TestWorld& w) {
         w.Create("late").AddComponent<Recorder>();
         w.Create("early").AddComponent<EarlyRunner>();
         // Drops the creation hooks, which ran as the components were added, so that only the
         // order within the frame is compared.
         g_trace->clear();
         w.Advance(1);
       },
       {"early.OnBegin", "late.OnBegin", "early.OnPhysicsStep", "late.OnPhysicsStep", "early.OnFrame", "late.OnFrame",
        "early.OnAfterFrame", "late.OnAfterFrame"}},
      {"deactivating a parent disables children and stops their steps",
       [](TestWorld& w) {
         Entity& p = w.Create("p");
         Entity& c = w.Create("c", &p.transform());
         c.AddComponent<Recorder>();
         w.Advance(1);
         g_trace->clear();
         p.SetActive(false);
         w.Advance(1);
         EXPECT_FALSE(c.activeInHierarchy());
         // The child keeps its own active flag; only its state in the hierarchy follows the
         // parent.
         EXPECT_TRUE(c.activeSelf());
       },
       {"c.OnDisable"}},
  };
  for (const HookCase& hc : cases) {
    SCOPED_TRACE(hc.name);
    // The cases share one vector, so each must start with it empty.
    trace.clear();
    {
      TestWorld w;
      w.scene().SetFixedDeltaTime(0.02f);
      hc.act(w);
    }
    // Teardown of the world may add OnDisable/OnDestroy; compare only what happened before.
    std::vector<std::string> head(trace.begin(), trace.begin() + std::min(trace.size(), hc.expected.size()));
    // The prefix is cut to the shorter length: a trace with too few hooks stays in range and fails
    // here on the comparison.
    EXPECT_EQ(head, hc.expected);
  }
}

TEST_F(LifecycleTest, CloneBatchRunsOnCreateAfterWholeTree) {
  struct SeesSibling : Component {
    bool sawChild = false;
    void OnCreate() override { sawChild = entity().transform().Find("child") != nullptr; }
  };
  TestWorld w;
  // Holds back OnCreate until EndConstruction. If it ran inside AddComponent, the child would not
  // exist yet and sawChild would stay false to the end.
  w.scene().BeginConstruction();
  Entity& root = w.Create("root");
  auto& probe = root.AddComponent<SeesSibling>();
  w.Create("child", &root.transform());
  EXPECT_FALSE(probe.sawChild);
  w.scene().EndConstruction();
  EXPECT_TRUE(probe.sawChild);
}

struct StepCase {
  float frame;
  float timeScale;
  int frames;
  long long expectedSteps;
};

TEST(FrameLoop, PhysicsStepsPerFrameFollowScaledTime) {
  // Expected steps are frames × frame × scale / 0.02: 100 frames of 0.01 s make 1 s and 50 steps,
  // and a 0.04 s frame holds two steps. Scale 0 gives none.
  const std::vector<StepCase> cases = {
      {0.02f, 1.0f, 50, 50},
      {0.01f, 1.0f, 100, 50},
      {0.04f, 1.0f, 25, 50},
      {0.02f, 0.5f, 100, 50},
      {0.02f, 2.0f, 25, 50},
      {0.02f, 0.0f, 100, 0},
      {1.0f / 60.0f, 1.0f, 60, 50},
      // A 1 s frame is capped at maxDeltaTime (1/3 s): 16 steps, not 50.
      {1.0f, 1.0f, 1, 16},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " scale " << c.timeScale);
    TestWorld w;
    w.SetTimeScale(c.timeScale);
    w.Advance(c.frames, c.frame);
    EXPECT_EQ(w.scene().clock().physicsStepCount, c.expectedSteps);
  }
}

TEST(FrameLoop, SlowFramesCannotSpiral) {
  TestWorld w;
  w.scene().SetMaxPhysicsStepsPerFrame(4);
  // 0.3 s holds 15 steps of 0.02 s, but the limit lets 4 run.
  w.Advance(1, 0.3f);
  EXPECT_EQ(w.scene().clock().physicsStepCount, 4);
  // The backlog is dropped, not carried into the next frame.
  w.Advance(1, 0.02f);
  // The count is a running total. A carried backlog would fill the next frame to its limit, 4 + 4
  // = 8; up to 6 leaves room for the new frame's step and a remainder.
  EXPECT_LE(w.scene().clock().physicsStepCount, 6);
}

TEST(FrameLoop, ClocksAdvance) {
  TestWorld w;
  w.SetTimeScale(0.5f);
  w.Advance(10, 0.1f);
  // A reference to the live clock, so the check after BeginLoad sees the reset without fetching it
  // again.
  const engine::Clock& c = w.scene().clock();
  // Ten frames of 0.1 s are 1.0 s unscaled and 0.5 s at half speed.
  EXPECT_NEAR(c.time, 0.5, 1e-6);
  EXPECT_NEAR(c.timeSinceLoad, 0.5, 1e-6);
  EXPECT_NEAR(c.unscaledTime, 1.0, 1e-6);
  EXPECT_NEAR(c.realtimeSinceStartup, 1.0, 1e-6);
  EXPECT_NEAR(c.deltaTime, 0.05f, 1e-6);
  EXPECT_NEAR(c.unscaledDeltaTime, 0.1f, 1e-6);
  EXPECT_EQ(c.frameCount, 10);
  w.scene().BeginLoad("Next");
  EXPECT_EQ(c.timeSinceLoad, 0.0);
}

TEST(FrameLoop, DeltaInsidePhysicsStepIsTheStepLength) {
  struct Probe : Component {
    // A value no step length can have, so the check fails if OnPhysicsStep never ran.
    float seen = -1.0f;
    void OnPhysicsStep() override { seen = clock().deltaTime; }
  };
  TestWorld w;
  auto& p = w.Add<Probe>();
  // The frame is longer than a step, so reading the frame's delta would give 0.05 instead of 0.02.
  w.Advance(1, 0.05f);
  EXPECT_FLOAT_EQ(p.seen, 0.02f);
}

// Quitting from a button mid-frame: OnQuit releases what others still read this frame (the
// shell unloads its data assets), so it runs once the frame is over, and only once.
TEST_F(LifecycleTest, QuitAskedDuringAFrameRunsOnQuitAtItsEnd) {
  struct QuitButton : Recorder {
    void OnFrame() override {
      Recorder::OnFrame();
      scene().Quit();
      scene().Quit();
    }
  };
  struct Listener : Recorder {
    void OnQuit() override { Trace(*this, "OnQuit"); }
  };
  TestWorld w;
  w.Create("button").AddComponent<QuitButton>();
  w.Create("car").AddComponent<Listener>();
  w.Advance(1);
  // The first frame has already asked to quit; clearing drops its lines along with the creation
  // hooks. The second frame asks twice more and is expected to give one OnQuit.
  trace.clear();
  w.Advance(1);
  EXPECT_TRUE(w.scene().quitRequested());
  EXPECT_EQ(trace, (std::vector<std::string>{"button.OnPhysicsStep", "car.OnPhysicsStep", "button.OnFrame",
                                             "car.OnFrame", "button.OnAfterFrame", "car.OnAfterFrame", "car.OnQuit"}));
  trace.clear();
  w.scene().Quit();  // between frames: at once
  EXPECT_EQ(trace, std::vector<std::string>{"car.OnQuit"});
}

}  // namespace
