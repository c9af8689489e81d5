// Photo mode: time stands still and comes back as it was, the event's screens and cameras
// give way and return, orthographic survives a camera switch, and pictures land in the
// pictures folder under new names (or the screen says they did not).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "camera/PlayerCameraManager.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/host/PicturesFolder.h"
#include "engine/testing/TestWorld.h"
#include "mode/GameManagerBase.h"
#include "replay/PhotoModeCameraControls.h"
#include "replay/UIPhotoMode.h"
#include "support/TempStore.h"

namespace {

using engine::Entity;

// An event with a player car, the player's camera rig, an in-event screen with a photo
// button and the in-event controls.
struct PhotoScene {
  // Declared first because the members below are created inside this world by their initialisers.
  // Members are built in declaration order and destroyed in reverse, so the world also outlives
  // the references into it.
  engine::TestWorld w;
  game::GameManagerBase& mode = w.Add<game::GameManagerBase>("Mode");
  Entity& car = w.Create("Car");
  // Stays null when the CameraRig template does not load, so tests that depend on the player's
  // camera assert it first.
  Entity* rig = nullptr;
  Entity& hud = w.Create("Hud");
  Entity& photoButton = w.Create("Photo", &hud.transform());
  Entity& controls = w.Create("Controls");

  PhotoScene() {
    // The rig test below measures its horizontal distance from this x = 5 and z = 8; change them
    // together.
    car.transform().SetPosition({5.0f, 0.5f, 8.0f});
    mode.playerCarTransform = engine::Ref<Entity>(car);
    auto rigTemplate = engine::Resources::Load<engine::EntityTemplate>("CameraRig");
    if (rigTemplate) rig = engine::Clone(*rigTemplate);
    photoButton.AddComponent<engine::UIButton>();
    photoButton.AddComponent<game::UIPhotoModeInit>();
    controls.AddComponent<game::UIPlayer>();
    w.Advance(1);
    // The camera manager is looked up after a frame has run and handed the car before the second
    // one, so each test starts with the rig already following it.
    if (auto* cameras = game::PlayerCameraManager::I()) cameras->SetPlayerCar(car);
    w.Advance(1);
  }
  // Goes through the button's own click event, as a player would, then runs a frame so that tests
  // can look for the photo screen straight away.
  void Enter() {
    photoButton.GetComponent<engine::UIButton>()->onClick.Invoke();
    w.Advance(1);
  }
  // Dereferences the camera manager unchecked, so call it only once the rig is known to have
  // loaded.
  engine::Camera* PlayerView() const { return game::PlayerCameraManager::I()->CurrentCam(); }
};

TEST(PhotoMode, LeavingRestoresTheTimeScaleItFound) {
  // The 0 case catches a Quit that simply sets the scale back to 1: a race already paused must
  // stay paused. All three values are exact in a float, so plain equality works.
  for (float scale : {1.0f, 0.0f, 0.5f}) {
    PhotoScene s;
    ASSERT_NE(s.rig, nullptr);
    s.w.SetTimeScale(scale);
    s.Enter();
    game::UIPhotoMode* photo = game::UIPhotoMode::I();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(s.w.scene().clock().timeScale, 0.0f) << "time stands still in photo mode";
    photo->Quit();
    s.w.Advance(1);
    EXPECT_EQ(s.w.scene().clock().timeScale, scale);
  }
}

TEST(PhotoMode, TheEventsScreensAndCamerasGiveWayAndComeBack) {
  PhotoScene s;
  ASSERT_NE(s.rig, nullptr);
  // Taken before entering, so the same camera object can be checked as on, off and on again.
  engine::Camera* chase = s.PlayerView();
  ASSERT_NE(chase, nullptr);
  ASSERT_TRUE(chase->isActiveAndEnabled());
  s.Enter();
  game::UIPhotoMode* photo = game::UIPhotoMode::I();
  ASSERT_NE(photo, nullptr);
  EXPECT_FALSE(s.hud.activeSelf());
  EXPECT_FALSE(s.controls.activeSelf());
  EXPECT_FALSE(chase->isActiveAndEnabled());
  ASSERT_NE(photo->photoCamCurrent.get(), nullptr);
  EXPECT_EQ(photo->target.get(), &s.car) << "the photo cameras look at the player's car";
  EXPECT_EQ(engine::Camera::Main(), photo->photoCamCurrent.get());
  photo->Quit();
  s.w.Advance(1);
  EXPECT_TRUE(s.hud.activeSelf());
  EXPECT_TRUE(s.controls.activeSelf());
  EXPECT_TRUE(chase->isActiveAndEnabled());
  EXPECT_EQ(s.w.scene().FindFirstOfType<game::UIPhotoMode>(true), nullptr) << "the screen is gone";
  s.Enter();
  EXPECT_NE(game::UIPhotoMode::I(), nullptr) << "and a fresh one comes next time";
}

TEST(PhotoMode, TheRigGlidesWhileTimeIsFrozenAndOrthographicSurvivesASwitch) {
  PhotoScene s;
  s.Enter();
  game::UIPhotoMode* photo = game::UIPhotoMode::I();
  ASSERT_NE(photo, nullptr);
  auto* rig = s.w.scene().FindFirstOfType<game::PhotoModeCameraControls>();
  ASSERT_NE(rig, nullptr);
  const core::Vec3 before = rig->transform().position();
  s.w.AdvanceSeconds(2.0);
  const core::Vec3 after = rig->transform().position();
  EXPECT_GT(glm::length(after - before), 1.0f) << "the rig moved on real time";
  // Measured on the ground plane only, leaving out height: the rig must end within 0.5 of its set
  // distance from the car at (5, 8).
  EXPECT_NEAR(glm::length(core::Vec2(after.x - 5.0f, after.z - 8.0f)), rig->distance, 0.5f);

  ASSERT_GE(photo->photoCams.size(), 2u);
  photo->ToggleOrtho(true);
  // Set directly on the outgoing camera, so the check after the switch passes only if the size is
  // carried over from it, not merely the orthographic flag.
  photo->photoCamCurrent->orthographicSize = 3.5f;
  const core::Vec3 at = photo->photoCamCurrent->transform().position();
  photo->SwitchToCamera(1);
  ASSERT_EQ(photo->photoCamCurrent.get(), photo->photoCams[1].get());
  EXPECT_TRUE(photo->photoCamCurrent->orthographic);
  EXPECT_EQ(photo->photoCamCurrent->orthographicSize, 3.5f);
  EXPECT_LT(glm::length(photo->photoCamCurrent->transform().position() - at), 1e-4f) << "the view does not jump";
  EXPECT_FALSE(photo->photoCams[0]->entity().activeSelf());
}

TEST(PhotoMode, AFailedSaveSaysSoAndTheLoadingImageStaysASecond) {
  const testsupport::TempDir scratch;
  const std::string pictures = (scratch / "pictures").string();
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  PhotoScene s;
  s.Enter();
  game::UIPhotoMode* photo = game::UIPhotoMode::I();
  ASSERT_NE(photo, nullptr);
  ASSERT_TRUE(photo->imgLoading && photo->txtStatus);
  // The checks straddle the 1.1 s minimum: one frame plus 1.0 s falls short of it, so the image is
  // still up, and a further 0.3 s passes it. This relies on a frame being shorter than 0.1 s.
  photo->TakeScreenshot();
  s.w.Advance(1);
  EXPECT_TRUE(photo->imgLoading->activeSelf());
  EXPECT_FALSE(photo->pnlControls->activeSelf());
  s.w.AdvanceSeconds(1.0);
  EXPECT_TRUE(photo->imgLoading->activeSelf()) << "at least 1.1 s of real time";
  EXPECT_EQ(photo->txtStatus->text, "照片保存失败") << "nothing draws here, so nothing is saved";
  s.w.AdvanceSeconds(0.3);
  EXPECT_FALSE(photo->imgLoading->activeSelf());
  EXPECT_TRUE(photo->pnlControls->activeSelf());
  unsetenv("XDG_PICTURES_DIR");
}

TEST(PhotoMode, PicturesGoToThePicturesFolderUnderNamesNotTaken) {
  const testsupport::TempDir scratch;
  const std::filesystem::path folder = scratch / "names";
  std::filesystem::create_directories(folder);
  const auto first = engine::UnusedPictureName(folder, "shot");
  EXPECT_EQ(first.filename(), "shot.png");
  // The temporary stream closes at the end of this statement, so shot.png is on disk when the next
  // name is chosen and the second becomes shot_2.png.
  std::ofstream(first).put('x');
  const auto second = engine::UnusedPictureName(folder, "shot");
  EXPECT_EQ(second.filename(), "shot_2.png");
  setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
  EXPECT_EQ(game::UIPhotoMode::PictureFolder(), folder / "Varokett");
  const char* home = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes HOME.
  const std::string savedHome = home != nullptr ? home : "";
  // A relative XDG_PICTURES_DIR is passed over and the folder falls back to Pictures under HOME.
  // Only the path is compared, so that home need not exist.
  setenv("XDG_PICTURES_DIR", "relative/ignored", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(engine::PicturesFolder(), std::filesystem::path("/home/someone/Pictures"));
  setenv("HOME", savedHome.c_str(), 1);
  unsetenv("XDG_PICTURES_DIR");
  std::filesystem::remove_all(folder);
}

}  // namespace
