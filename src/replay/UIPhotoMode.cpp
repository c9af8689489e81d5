#include "replay/UIPhotoMode.h"

#include <ctime>
#include <system_error>

#include "camera/PlayerCameraManager.h"
#include "core/Log.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/host/PicturesFolder.h"
#include "engine/render/Screenshot.h"
#include "engine/save/SavedSettings.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "mode/GameManagerBase.h"

namespace game {

VAROKETT_COMPONENT(UIPhotoMode);
VAROKETT_COMPONENT(UIPhotoModeInit);
VAROKETT_COMPONENT(UIPlayer);
VAROKETT_COMPONENT(TakeScreenshots);

namespace {

// The format must expand to fewer than 64 characters, because strftime leaves the buffer
// unspecified when the result does not fit.
std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Climbs to the root, so that Init hides the whole screen and not just the panel the photo button
// stands on.
engine::Entity& TopOf(engine::Entity& e) {
  engine::Transform* t = &e.transform();
  while (t->parent() != nullptr) t = t->parent();
  return t->entity();
}

}  // namespace

// ---- the photo-mode screen ------------------------------------------------------------

UIPhotoMode* UIPhotoMode::I() {
  // The qualified name reaches the base class's lookup; a plain I() would call this function again
  // without end.
  if (UIPhotoMode* existing = SceneSingleton<UIPhotoMode>::I()) return existing;
  const auto screen = engine::Resources::Load<engine::EntityTemplate>(kTemplate);
  if (!screen) return nullptr;
  engine::Entity* copy = engine::Clone(*screen, core::Vec3(0.0f), core::IdentityQuat());
  UIPhotoMode* made = copy != nullptr ? copy->GetComponent<UIPhotoMode>() : nullptr;
  // OnCreate registers the instance too; doing it here means the next I() finds this copy whether
  // or not its OnCreate has run.
  if (made != nullptr) SetInstance(made);
  return made;
}

void UIPhotoMode::OnCreate() {
  SetInstance(this);
  if (!photoCanvas) photoCanvas = engine::Ref<engine::Entity>(entity());
  if (btnExit) btnExit->onClick.Add([this] { Quit(); });
  if (btnShutter) btnShutter->onClick.Add([this] { TakeScreenshot(); });
  for (size_t i = 0; i < cameraButtons.size(); ++i) {
    // `i` is captured by value, so each button keeps its own index after the loop ends.
    if (cameraButtons[i]) cameraButtons[i]->onClick.Add([this, i] { SwitchToCamera(static_cast<int>(i)); });
  }
  if (tglOrtho) tglOrtho->onValueChanged.Add([this] { ToggleOrtho(tglOrtho->isOn); });
}

void UIPhotoMode::OnBegin() {
  if (const GameManagerBase* mode = GameManagerBase::I()) target = mode->playerCarTransform;
  ShowOnly(0);
}

// Leaves one camera active. An index past the end turns all of them off and empties
// photoCamCurrent.
void UIPhotoMode::ShowOnly(size_t camera) {
  for (size_t i = 0; i < photoCams.size(); ++i) {
    if (photoCams[i]) photoCams[i]->entity().SetActive(i == camera);
  }
  photoCamCurrent = camera < photoCams.size() ? photoCams[camera] : engine::Ref<engine::Camera>();
}

void UIPhotoMode::Init(engine::Entity& screen) {
  prevCanvas = engine::Ref<engine::Entity>(screen);
  screen.SetActive(false);
  if (photoCanvas) photoCanvas->SetActive(true);
  if (imgLoading) imgLoading->SetActive(false);
  if (pnlControls) pnlControls->SetActive(true);
  if (txtStatus) txtStatus->SetText("");
  // Must be read before the clock is stopped, since Quit restores this value: an event running at
  // 1.0 goes back to 1.0.
  timeScaleOriginal = scene().clock().timeScale;
  scene().SetTimeScale(0.0f);
}

void UIPhotoMode::Quit() {
  if (prevCanvas) prevCanvas->SetActive(true);
  if (photoCanvas) photoCanvas->SetActive(false);
  if (imgLoading) imgLoading->SetActive(false);
  if (pnlControls) pnlControls->SetActive(true);
  scene().SetTimeScale(timeScaleOriginal);
  if (UIPlayer* player = UIPlayer::I()) player->Hide(false);
  if (PlayerCameraManager* cameras = PlayerCameraManager::I()) cameras->Enable();
  ShowOnly(0);
  // The next entry makes a fresh screen.
  ClearInstance(this);
  // Comes last because the steps above still use this screen's fields. The instance is already
  // cleared, so I() does not hand out the screen being destroyed.
  scene().Destroy(entity());
}

void UIPhotoMode::SwitchToCamera(int i) {
  // An index out of range or an empty slot leaves the current camera as it is.
  if (i < 0 || static_cast<size_t>(i) >= photoCams.size() || !photoCams[static_cast<size_t>(i)]) return;
  engine::Camera& next = *photoCams[static_cast<size_t>(i)];
  // The next camera takes over position, rotation and lens, so the view does not jump on a switch.
  // Choosing the current camera again skips this, as it would otherwise be switched off.
  if (photoCamCurrent && photoCamCurrent.get() != &next) {
    const engine::Camera& now = *photoCamCurrent;
    next.transform().SetPositionAndRotation(now.transform().position(), now.transform().rotation());
    next.fieldOfView = now.fieldOfView;
    next.orthographicSize = now.orthographicSize;
    next.orthographic = now.orthographic;
    photoCamCurrent->entity().SetActive(false);
  }
  photoCamCurrent = engine::Ref<engine::Camera>(next);
  next.entity().SetActive(true);
}

void UIPhotoMode::ToggleOrtho(bool on) {
  if (photoCamCurrent) photoCamCurrent->orthographic = on;
}

void UIPhotoMode::TakeScreenshot() {
  // Stopping the earlier routine first means a second press starts over, and two saves do not
  // toggle the same panels against each other.
  StopRoutine("SavePicture");
  StartRoutine("SavePicture", SavePicture());
}

std::filesystem::path UIPhotoMode::PictureFolder() { return engine::PicturesFolder() / "Varokett"; }

std::filesystem::path UIPhotoMode::NextPicture() {
  return engine::UnusedPictureName(PictureFolder(), "Varokett_Screenshot_" + LocalTime("%H-%M-%S_%d-%m-%y"));
}

engine::Routine UIPhotoMode::SavePicture() {
  // Game time stands still here: every wait counts real time.
  if (canvas) canvas->SetEnabled(false);
  if (pnlControls) pnlControls->SetActive(false);
  if (imgLoading) imgLoading->SetActive(true);
  // Gives the hidden controls time to leave the picture before it is taken.
  co_await engine::RealSeconds(0.1);
  std::error_code ec;
  std::filesystem::create_directories(PictureFolder(), ec);
  const std::filesystem::path file = NextPicture();
  const bool saved = engine::CaptureScreenshot(file.string());
  if (txtStatus) txtStatus->SetText(saved ? "照片已保存: " + file.filename().string() : "照片保存失败");
  if (!saved) core::Log::Warning("The photo could not be saved to " + file.string());
  // The canvas stays off until the frame of the capture has ended, so the screen does not show up
  // in its own photo.
  co_await engine::EndOfFrame();
  if (canvas) canvas->SetEnabled(true);
  // Holds the controls back for one more second before the loading image gives way to them.
  co_await engine::RealSeconds(1.0);
  if (imgLoading) imgLoading->SetActive(false);
  if (pnlControls) pnlControls->SetActive(true);
}

// ---- the way in ------------------------------------------------------------------

void UIPhotoModeInit::OnCreate() {
  if (!button) button = engine::Ref<engine::UIButton>(GetComponent<engine::UIButton>());
  if (button) {
    // prevScreen is looked up at the press, not here, so a screen assigned later still counts.
    button->onClick.Add([this] { EnterPhotoMode(prevScreen ? *prevScreen : entity()); });
  }
}

void UIPhotoModeInit::EnterPhotoMode(engine::Entity& prevCanvas) {
  UIPhotoMode* photo = UIPhotoMode::I();
  // Returns before anything is hidden or stopped, so the event simply goes on when the screen
  // cannot be made.
  if (photo == nullptr) {
    core::Log::Warning("There is no photo-mode screen to open");
    return;
  }
  photo->Init(TopOf(prevCanvas));
  if (UIPlayer* player = UIPlayer::I()) player->Hide(true);
  if (PlayerCameraManager* cameras = PlayerCameraManager::I()) cameras->Disable();
}

void UIPlayer::Hide(bool hidden) {
  // Hiding does not clear the singleton, which happens in OnDestroy, so Quit can still find this
  // component and show it again.
  engine::Entity& e = canvas ? *canvas : entity();
  e.SetActive(!hidden);
}

// ---- the developer's key ------------------------------------------------------------

void TakeScreenshots::OnFrame() {
  const auto* input = scene().GetSystem<engine::Input>();
  if (busy_ || input == nullptr || !input->GetKeyDown(screenshotKey)) return;
  // Set before the routine starts and cleared at its end, so presses in between are ignored.
  busy_ = true;
  StartRoutine(Shoot());
}

engine::Routine TakeScreenshots::Shoot() {
  co_await engine::EndOfFrame();
  // The folder of the open settings file is preferred; the resolved data directory serves when no
  // store is open.
  std::filesystem::path folder = engine::SavedSettings::Current() != nullptr
                                     ? engine::SavedSettings::Current()->File().parent_path()
                                     : engine::SavedSettings::ResolveDataDir();
  folder /= "Screenshots";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / ("screen_x_" + LocalTime("%Y-%m-%d_%H-%M-%S") + ".png");
  // Only the stem is passed on, without ".png", as UnusedPictureName builds the full name. With
  // superSize 3 a 1920x1080 screen gives a 5760x3240 picture.
  engine::CaptureScreenshot(engine::UnusedPictureName(folder, file.stem().string()).string(), superSize);
  // Real time, so the key works again in photo mode, where game time stands still.
  co_await engine::RealSeconds(1.0);
  busy_ = false;
}

}  // namespace game
