// Photo mode in a real race, drawn: the photo button freezes the race, the orthographic
// photo camera keeps the player's car in view, and the shutter saves a picture in the
// pictures folder (twice: two files). With VAROKETT_SHOT_DIR set, the picture is also
// written there as photo-ortho.png (the picture in docs/ is made this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Random.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Quality.h"
#include "engine/render/Screenshot.h"
#include "engine/testing/TestWorld.h"
#include "mode/Autopilot.h"
#include "mode/GameManagerBase.h"
#include "replay/PhotoModeCameraControls.h"
#include "replay/UIPhotoMode.h"
#include "support/TempStore.h"

namespace {

TEST(PhotoModeShot, AnOrthographicPhotoOfTheRaceIsSavedTwiceUnderTwoNames) {
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  engine::Quality::SetLevel("High");
  const char* shots = std::getenv("VAROKETT_SHOT_DIR");
  auto device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, shots ? 1280 : 320, shots ? 720 : 180);
  ASSERT_EQ(device->backend(), engine::GraphicsBackend::Offscreen);
  const testsupport::TempDir scratch;
  const std::filesystem::path pictures = scratch / "pictures";
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);

  engine::TestWorld world;
  game::Utility::I();
  world.scene().Frame(0.0f);
  game::UtilityData::raceTrack = 1;
  game::UtilityData::laps = 1;
  game::UtilityData::difficulty = 0;
  core::Random::Seed(3);
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "TracksRacing"));
  game::EnableAutopilot(world.scene());
  world.AdvanceSeconds(14.0);

  auto* photoButton = world.scene().Find("UI/RacePanel/Photo");
  ASSERT_NE(photoButton, nullptr);
  photoButton->GetComponent<engine::UIButton>()->onClick.Invoke();
  world.Advance(1);
  game::UIPhotoMode* photo = game::UIPhotoMode::I();
  ASSERT_NE(photo, nullptr);
  ASSERT_EQ(world.scene().clock().timeScale, 0.0f);
  photo->ToggleOrtho(true);
  photo->photoCamCurrent->orthographicSize = 5.0f;
  // High above, as a player would raise it for a plan view: an orthographic view from low
  // down would look under the road.
  auto* rig = world.scene().FindFirstOfType<game::PhotoModeCameraControls>();
  ASSERT_NE(rig, nullptr);
  rig->height = 12.0f;
  world.AdvanceSeconds(2.0);  // the rig glides into place on real time

  const engine::Entity* car = game::GameManagerBase::I()->playerCarTransform.get();
  ASSERT_NE(car, nullptr);
  const core::Vec3 onScreen = photo->photoCamCurrent->WorldToScreenPoint(car->transform().position());
  EXPECT_GT(onScreen.x, 0.0f);
  EXPECT_LT(onScreen.x, static_cast<float>(shots ? 1280 : 320));
  EXPECT_GT(onScreen.y, 0.0f);

  for (int i = 0; i < 2; ++i) {
    photo->TakeScreenshot();
    world.AdvanceSeconds(1.3);
  }
  EXPECT_NE(photo->txtStatus->text.find("照片已保存"), std::string::npos) << photo->txtStatus->text;
  int saved = 0;
  std::filesystem::path one;
  for (const auto& f : std::filesystem::directory_iterator(pictures / "Varokett")) {
    EXPECT_EQ(f.path().extension(), ".png");
    EXPECT_EQ(f.path().filename().string().rfind("Varokett_Screenshot_", 0), 0u) << f.path();
    one = f.path();
    ++saved;
  }
  EXPECT_EQ(saved, 2);
  if (shots != nullptr && !one.empty()) {
    std::filesystem::copy_file(one, std::string(shots) + "/photo-ortho.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  unsetenv("XDG_PICTURES_DIR");
}

}  // namespace
