// The readers of files the game ships and a player may edit: scenes, templates, data
// assets, track and arena descriptions, meshes, pictures and sounds.
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "damage/DeformGroups.h"
#include "data/CarCustomization.h"
#include "data/CarEffects.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "demolition/ArenaDescription.h"
#include "demolition/ArenaGenerator.h"
#include "engine/audio/AudioClip.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "race/TrackDescription.h"
#include "race/TrackGenerator.h"

namespace {

// A loader with or without the reason it refused.
template <class T>
std::shared_ptr<T> LoadAs(const std::filesystem::path& file, const std::string& name) {
  if constexpr (requires(std::string * why) { engine::AssetLoader<T>::Load(file, name, why); }) {
    std::string whyNot;
    return engine::AssetLoader<T>::Load(file, name, &whyNot);
  } else {
    return engine::AssetLoader<T>::Load(file, name);
  }
}

// A scene file as the scene loader reads it, built as dormant objects: every component's
// fields, references and templates are read, and no game code runs on them.
void SceneFile(fuzz::Input data) {
  const std::filesystem::path file = fuzz::WriteScratch("Scene.json", data);
  std::optional<engine::Json> doc = engine::ReadJsonFile(file, "Scenes/Fuzz.json");
  if (!doc || !doc->is_object() || !doc->contains("objects")) return;
  std::unique_ptr<engine::Scene> scene = engine::MakeDormantScene();
  engine::BuildObjects(*scene, (*doc)["objects"], "Scenes/Fuzz.json");
}
VAROKETT_FUZZ_TARGET("scene", SceneFile);

// A template file, read into a prototype as the resource loader does.
void TemplateFile(fuzz::Input data) {
  const std::filesystem::path file = fuzz::WriteScratch("Template.json", data);
  LoadAs<engine::EntityTemplate>(file, "Templates/Fuzz.json");
}
VAROKETT_FUZZ_TARGET("template", TemplateFile);

// Every kind of data asset reads the same bytes: the corpus holds each kind's real files,
// and a file of one kind is an odd file for the others.
void DataAsset(fuzz::Input data) {
  const std::filesystem::path file = fuzz::WriteScratch("Data.json", data);
  LoadAs<game::Cars>(file, "DataAssets/Cars.json");
  LoadAs<game::GameSettings>(file, "DataAssets/GameSettings.json");
  LoadAs<game::CarCustomization>(file, "DataAssets/CarCustomization.json");
  LoadAs<game::CarEffects>(file, "DataAssets/CarEffects.json");
  LoadAs<game::DeformGroups>(file, "Meshes/Cars/Fuzz.groups.json");
  LoadAs<engine::PhysicMaterial>(file, "PhysicMaterials/Fuzz.json");
  LoadAs<engine::Material>(file, "Materials/Fuzz.json");
}
VAROKETT_FUZZ_TARGET("data", DataAsset);

// A track description is read, checked and built as the race scene would build it.
void TrackFile(fuzz::Input data) {
  const std::filesystem::path file = fuzz::WriteScratch("Track.json", data);
  std::shared_ptr<game::TrackDescription> track = LoadAs<game::TrackDescription>(file, "Tracks/Fuzz.json");
  if (!track) return;
  std::unique_ptr<engine::Scene> scene = engine::MakeDormantScene();
  game::BuildTrack(*scene, *track, 0);
}
VAROKETT_FUZZ_TARGET("track", TrackFile);

void ArenaFile(fuzz::Input data) {
  const std::filesystem::path file = fuzz::WriteScratch("Arena.json", data);
  std::shared_ptr<game::ArenaDescription> arena = LoadAs<game::ArenaDescription>(file, "Arenas/Fuzz.json");
  if (!arena) return;
  std::unique_ptr<engine::Scene> scene = engine::MakeDormantScene();
  game::BuildArena(*scene, *arena, 0);
}
VAROKETT_FUZZ_TARGET("arena", ArenaFile);

// Both mesh readers: the quick one takes the plain form, the general one the rest.
void MeshFile(fuzz::Input data) {
  const std::filesystem::path file = fuzz::WriteScratch("Mesh.mesh.json", data);
  LoadAs<engine::Mesh>(file, "Meshes/Fuzz.mesh.json");
}
VAROKETT_FUZZ_TARGET("mesh", MeshFile);

void Picture(fuzz::Input data) {
  const std::filesystem::path file = fuzz::WriteScratch("Picture.png", data);
  std::string whyNot;
  engine::Texture::LoadFile(file.string(), &whyNot);
}
VAROKETT_FUZZ_TARGET("png", Picture);

void Sound(fuzz::Input data) { engine::ParseWav(data, "Sounds/Fuzz.wav"); }
VAROKETT_FUZZ_TARGET("wav", Sound);

}  // namespace
