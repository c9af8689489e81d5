/*
 * Keeps one shell object alive across scene changes and runs scene loading behind a loading
 * screen. LoadLevel starts a load that may not activate yet, OnFrame moves the bar and releases
 * the new scene once the bar is far enough, and OnSceneLoaded clears the operation and hides the
 * screen. The static instance_ is filled by OnCreate or by a search, and I() clones the shell from
 * its template when neither has provided one.
 */
#include "data/Utility.h"

#include <algorithm>

#include "core/Log.h"
#include "data/CarCustomization.h"
#include "data/CarEffects.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/audio/AudioDevice.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/render/Quality.h"

VAROKETT_COMPONENT(game::Utility);

namespace game {

namespace {
constexpr float kBarSpeed = 5.0f;        // fill per second the loading bar moves at most
constexpr float kBarLead = 0.1f;         // the bar runs this far ahead of the load's progress
constexpr float kActivateAtFill = 0.9f;  // the new scene comes in once the bar shows this much

engine::Entity* RootOf(engine::Entity& e) { return &e.transform().root().entity(); }
}  // namespace

Utility* Utility::Existing() {
  if (Utility* u = instance_.get()) return u;
  engine::Scene* scene = engine::Scene::Current();
  if (scene == nullptr) return nullptr;
  if (Utility* found = scene->FindFirstOfType<Utility>(true)) {
    // Cached so that later calls skip the scene search.
    instance_ = found;
    return found;
  }
  return nullptr;
}

Utility* Utility::I() {
  if (Utility* u = Existing()) {
    // A shell found in a scene may not have reached OnBegin yet, so it is marked here too;
    // otherwise the next scene load could take it away.
    RootOf(u->entity())->KeepOnLoad();
    return u;
  }
  engine::Scene* scene = engine::Scene::Current();
  if (scene == nullptr) return nullptr;
  std::shared_ptr<engine::EntityTemplate> shell = engine::Resources::Load<engine::EntityTemplate>(kTemplatePath);
  if (!shell) return nullptr;
  engine::Entity* e = engine::Clone(*shell, core::kVecZero, core::IdentityQuat());
  if (e == nullptr) return nullptr;
  e->SetName("Utility");
  e->KeepOnLoad();
  Utility* u = e->GetComponent<Utility>();
  if (u == nullptr) {
    core::Log::Error("Templates/Utility.json has no Utility component");
    return nullptr;
  }
  instance_ = u;
  return u;
}

void Utility::OnCreate() {
  instance_ = this;
  ShowLoadingScreen(false);
  // The callback captures `this`, so OnDestroy must remove it or the event would call into a
  // destroyed object.
  sceneLoadedListener_ = engine::SceneLoader::onSceneLoaded().Add([this] { OnSceneLoaded(); });
}

void Utility::OnBegin() {
  RootOf(entity())->KeepOnLoad();
  Init();
  // Clearing the field makes the comparison in ApplyGraphicsQuality see a change, so the saved
  // level reaches the engine even if the field already held it.
  graphicsQuality = GraphicsQuality::None;
  ApplyGraphicsQuality();
}

void Utility::OnDestroy() {
  engine::SceneLoader::onSceneLoaded().Remove(sceneLoadedListener_);
  // Another shell may have taken over instance_ in its own OnCreate; that one must stay
  // registered.
  if (instance_.get() == this) instance_.reset();
}

void Utility::Init() {
  CarCustomization::InitializeFromDefault();
  Cars::InitializeFromDefault();
  CarEffects::InitializeFromDefault(&onQuit);
  GameSettings::InitializeFromDefault();
}

void Utility::ApplyGraphicsQuality() {
  const int saved = Serialization::GetInt(SaveKeys::kGraphics, SaveKeys::kDefaultGraphics);
  const GraphicsQuality choice = static_cast<GraphicsQuality>(std::clamp(saved, 0, 3));
  if (choice != graphicsQuality) {
    graphicsQuality = choice;
    // The saved choice selects the engine level of its name (an unknown number keeps the
    // level as it is).
    if (choice != GraphicsQuality::None) engine::Quality::SetLevel(static_cast<int>(choice));
  }
  entity().SetName("Utility");
}

void Utility::LoadLevel(std::string_view sceneName) {
  // Listeners hear of a track load before the time scale, volume and loading screen change.
  if (sceneName == "TracksDemolition" || sceneName == "TracksRacing") onEventLoading.Invoke();
  engine::Scene& s = scene();
  s.SetTimeScale(1.0f);
  if (auto* audio = s.GetSystem<engine::AudioDevice>()) audio->SetMasterVolume(1.0f);
  ShowLoadingScreen(true);
  ApplyGraphicsQuality();
  // Activation is held back so the old scene stays until OnFrame sees the bar reach
  // kActivateAtFill.
  async = engine::SceneLoader::LoadSceneAsync(s, sceneName, /*allowActivation=*/false);
}

void Utility::OnFrame() {
  engine::Input& input = engine::Input::Current();
  // The press is consumed only when it opens the quit dialog; during loading or in other scenes it
  // is left for others to handle.
  if (input.backPressed() && !LoadingScreenShown() && GetSceneName() == "MainMenu") {
    input.UseBackPress();
    QuitDialog();
  }
  if (!async) {
    SetBar(0.0f);
    return;
  }
  const float target = async->progress() + kBarLead;
  const float step = kBarSpeed * clock().deltaTime;
  // The bar reaches 0.9 at a progress of about 0.8 because of the lead, and from empty it needs at
  // least 0.9 / 5 = 0.18 s, however fast the load is.
  SetBar(loadingBarFill + std::clamp(target - loadingBarFill, -step, step));
  if (loadingBarFill >= kActivateAtFill) async->allowActivation = true;
  if (async->failed()) {
    // Nothing was loaded: the old scene stays, so the loading screen must not.
    async.reset();
    SetBar(0.0f);
    ShowLoadingScreen(false);
  }
}

void Utility::SetBar(float fill) {
  // The field keeps the unclamped fill, which can pass 1 through the lead; only the image is
  // limited to 0..1.
  loadingBarFill = fill;
  if (engine::UIImage* bar = imgLoadingBar.get()) bar->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

bool Utility::LoadingScreenShown() const {
  const engine::Entity* screen = loadingScreen.get();
  return screen != nullptr && screen->activeInHierarchy();
}

void Utility::QuitDialog() {
  // A test drive takes precedence: its own prompt opens, or nothing happens if that is already up.
  // Otherwise the exit prompt is tried, and the program quits directly only when none opens.
  if (quitPrompt_ != nullptr && quitPrompt_->TestDriveShown()) {
    if (!quitPrompt_->QuitTestDriveShown()) quitPrompt_->ShowQuitTestDrive();
    return;
  }
  if (quitPrompt_ != nullptr && quitPrompt_->OpenExitPrompt()) return;
  scene().Quit();
}

void Utility::OnSceneLoaded() {
  // With async cleared, the next OnFrame sets the bar back to 0, ready for another load.
  async.reset();
  SetBar(1.0f);
  if (auto* audio = scene().GetSystem<engine::AudioDevice>()) audio->SetMasterVolume(1.0f);
  ShowLoadingScreen(false);
}

void Utility::ShowLoadingScreen(bool shown) {
  if (engine::Entity* screen = loadingScreen.get()) screen->SetActive(shown);
}

void Utility::OnQuit() {
  // Set before the event so that listeners already see the flag.
  quitting = true;
  onQuit.Invoke();
}

std::string Utility::GetSceneName() {
  engine::Scene* s = engine::Scene::Current();
  return s != nullptr ? s->name() : std::string();
}

int Utility::GetSceneIndex() { return engine::SceneList::IndexOf(GetSceneName()); }

}  // namespace game
