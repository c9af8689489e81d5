/*
 * Checks that advancing a test world by three frames runs OnFrame exactly three times.
 */
#include <gtest/gtest.h>
#include "engine/TestWorld.h"
struct Counter : engine::Component { int frames = 0; void OnFrame() override { ++frames; } };
TEST(Smoke, Frames) { engine::TestWorld w; auto& c = w.Add<Counter>(); w.Advance(3); EXPECT_EQ(c.frames, 3); }
