// The quick sound toggle: its saved "music" (1 when missing), the two indicators, the
// listener's master volume, and its buttons flipping it.
#include "platform/MusicManager.h"

#include <gtest/gtest.h>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/audio/AudioDevice.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIButton.h"
#include "support/TempStore.h"

namespace game {
namespace {

// The toggle is driven first through setMusic and then through the two buttons, with a frame after
// each change before the indicators, the volume or the saved value are read. Both indicator
// entities are assigned before the first frame, which also has to save the default.
TEST(MusicManager, IndicatorsAndMasterVolumeFollowTheSavedToggle) {
  testsupport::TempStore store;
  engine::TestWorld world;
  auto& audio = world.scene().GetOrAddSystem<engine::AudioDevice>();
  engine::Entity& on = world.Create("On");
  auto& offButton = on.AddComponent<engine::UIButton>();  // pressing "on" turns it off
  engine::Entity& off = world.Create("Off");
  auto& onButton = off.AddComponent<engine::UIButton>();
  auto& toggle = world.Add<MusicManager>("Toggle");
  toggle.music_on = &on;
  toggle.music_off = &off;
  world.Advance(1);
  // The fallback of -1 tells a saved 1 from a missing value.
  EXPECT_EQ(Serialization::GetInt(SaveKeys::kMusicToggle, -1), 1) << "set the first time";
  struct Case {
    int saved;
    bool onShown, offShown;
    float volume;
  } cases[] = {{0, false, true, 0.0f}, {1, true, false, 1.0f}, {7, true, false, 1.0f} /* unchanged */};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    toggle.setMusic(c.saved);
    world.Advance(1);
    EXPECT_EQ(on.activeSelf(), c.onShown);
    EXPECT_EQ(off.activeSelf(), c.offShown);
    EXPECT_EQ(audio.masterVolume(), c.volume);
  }
  // Start from on, so that the first press has something to turn off.
  toggle.setMusic(1);
  offButton.onClick.Invoke();
  world.Advance(1);
  EXPECT_EQ(Serialization::GetInt(SaveKeys::kMusicToggle), 0);
  EXPECT_EQ(audio.masterVolume(), 0.0f);
  onButton.onClick.Invoke();
  world.Advance(1);
  EXPECT_EQ(audio.masterVolume(), 1.0f);
}

}  // namespace
}  // namespace game
