// The sound-effect factor: a scene's audio manager starts from the saved sound switch and
// every sound player follows it; a scene without one follows the saved switch.
#include "platform/AudioManager.h"

#include <gtest/gtest.h>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/testing/TestWorld.h"
#include "support/TempStore.h"

namespace game {
namespace {

TEST(AudioManager, StartsFromTheSavedSoundSwitchAndStandsInForItWhenAbsent) {
  struct Case {
    int saved;  // -1: nothing saved
    float factor;
  } cases[] = {{-1, 1.0f}, {1, 1.0f}, {0, 0.0f}, {5, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    testsupport::TempStore store;
    if (c.saved >= 0) Serialization::SetInt(SaveKeys::kSound, c.saved);
    {
      engine::TestWorld world;
      EXPECT_EQ(AudioManager::SoundsFactor(), c.factor) << "no manager: the saved switch";
    }
    engine::TestWorld world;
    auto& manager = world.Add<AudioManager>("Audio");
    EXPECT_EQ(manager.volumeMulSounds, c.factor);
    manager.volumeMulSounds = 1.0f - c.factor;
    EXPECT_EQ(AudioManager::SoundsFactor(), 1.0f - c.factor) << "the manager's own factor rules";
    EXPECT_FLOAT_EQ(AudioManager::CountdownVolume(), 0.7f * (1.0f - c.factor));
  }
}

}  // namespace
}  // namespace game
