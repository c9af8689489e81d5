/*
 * Builds an entity with one configured audio source, either under a given entity or at a world
 * point. Both overloads create and place the entity, let Fill set up the source while the entity
 * is inactive, then let Finish start it and schedule its removal. The first overload also gathers
 * the sources under a shared child.
 */
#include "platform/Mox_CreateAudioSource.h"

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/scene/Scene.h"

namespace game::Mox_CreateAudioSource {
namespace {

engine::AudioSource& Fill(engine::Entity& e, float minDistance, float maxDistance, float volume,
                          std::shared_ptr<engine::AudioClip> clip, bool loop, bool playOnAwake) {
  // Built disabled so playOnStart is read once it is set, not at AddComponent.
  e.SetActive(false);
  auto& source = e.AddComponent<engine::AudioSource>();
  source.minDistance = minDistance;
  source.maxDistance = maxDistance;
  source.volume = volume;
  source.loop = loop;
  // The blend is 0 only when both distances are zero: 0 and 0 gives 0, while 5 and 100 gives 1.
  source.spatialBlend = (minDistance == 0.0f && maxDistance == 0.0f) ? 0.0f : 1.0f;
  source.playOnStart = playOnAwake;
  source.SetClip(std::move(clip));
  e.SetActive(true);
  return source;
}

void Finish(engine::Entity& e, engine::AudioSource& source, bool playNow, bool destroyAfterFinished) {
  if (playNow) source.Play();
  // The delay is one clip length even for a looping source, and zero without a clip.
  if (destroyAfterFinished) e.scene().Destroy(e, source.clip() ? source.clip()->length() : 0.0f);
}

}  // namespace

engine::AudioSource* NewAudioSource(engine::Entity& go, const std::string& audioName, float minDistance,
                                    float maxDistance, float volume, std::shared_ptr<engine::AudioClip> audioClip,
                                    bool loop, bool playNow, bool destroyAfterFinished, bool playOnAwake) {
  engine::Scene& scene = go.scene();
  engine::Entity& e = scene.CreateEntity(audioName, &go.transform());
  e.transform().SetLocalPosition(core::kVecZero);
  e.transform().SetLocalRotation(core::IdentityQuat());
  engine::AudioSource& source = Fill(e, minDistance, maxDistance, volume, std::move(audioClip), loop, playOnAwake);
  Finish(e, source, playNow, destroyAfterFinished);
  engine::Transform* group = go.transform().Find("All Audio Sources");
  // The group is made on the first call for this entity and found by name afterwards.
  if (group == nullptr) group = &scene.CreateEntity("All Audio Sources", &go.transform()).transform();
  group->SetLocalPosition(core::kVecZero);
  e.transform().SetParent(group, true);
  return &source;
}

engine::AudioSource* NewAudioSource(core::Vec3 v, const std::string& audioName, float minDistance, float maxDistance,
                                    float volume, std::shared_ptr<engine::AudioClip> audioClip, bool loop, bool playNow,
                                    bool destroyAfterFinished) {
  engine::Scene* scene = engine::Scene::Current();
  // Callers must expect null when no scene is current.
  if (scene == nullptr) return nullptr;
  engine::Entity& e = scene->CreateEntity(audioName);
  // Placed before Fill and Finish, so the sound starts at the right point.
  e.transform().SetPosition(v);
  engine::AudioSource& source = Fill(e, minDistance, maxDistance, volume, std::move(audioClip), loop, false);
  // Play-on-start is off here, so playNow alone decides whether Finish starts it.
  Finish(e, source, playNow, destroyAfterFinished);
  return &source;
}

void NewHighPassFilter(engine::AudioSource& source, float freq, int level) {
  auto& filter = source.entity().AddComponent<engine::AudioHighPassFilter>();
  filter.cutoffFrequency = freq;
  filter.highpassResonanceQ = static_cast<float>(level);
}

}  // namespace game::Mox_CreateAudioSource
