#pragma once
// The car effects data asset ("DataAssets/CarEffects"): sounds, materials and effect
// templates of car damage and car sounds.
#include <memory>
#include <vector>

#include "core/Event.h"
#include "core/Math.h"
#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/render/Material.h"

namespace game {

class CarEffects {
 public:
  using Clip = engine::AssetRef<engine::AudioClip>;
  using Template = engine::AssetRef<engine::EntityTemplate>;

  Template particleManagerPrefab;                                  // the ParticleManager object template
  core::Vec2 crashVolume{0.1f, 1.0f};                              // lowest and highest crash volume (0..1)
  std::vector<Clip> crashAudio;                                    // crash sounds, light to heavy
  std::vector<Template> crashParticles;                            // crash effect templates
  std::vector<engine::AssetRef<engine::Material>> glassMaterials;  // window materials, intact first
  Template glassShatterPrefab;                                     // broken-glass effect template
  Clip windClip;                                                   // wind loop at speed
  std::vector<Clip> gearShiftingClips;                             // one picked per gear change
  Clip brakeClip;                                                  // brake squeal loop
  Clip NOSClip;                                                    // nitro loop
  Clip turboClip;                                                  // turbo whistle loop
  Clip blowClip;                                                   // blow-off when the nitro ends
  Clip skidClip;                                                   // default tyre skid loop
  Clip reversingClip;                                              // reversing whine loop
  std::vector<Clip> blowoutClip;                                   // turbo blow-off variants
  std::vector<Clip> exhaustFlameClips;                             // backfire pops

  template <class V>
  void Visit(V& v) {
    v("particleManagerPrefab", particleManagerPrefab);
    v("crashVolume", crashVolume);
    v("crashAudio", crashAudio);
    v("crashParticles", crashParticles);
    v("glassMaterials", glassMaterials);
    v("glassShatterPrefab", glassShatterPrefab);
    v("windClip", windClip);
    v("gearShiftingClips", gearShiftingClips);
    v("brakeClip", brakeClip);
    v("NOSClip", NOSClip);
    v("turboClip", turboClip);
    v("blowClip", blowClip);
    v("skidClip", skidClip);
    v("reversingClip", reversingClip);
    v("blowoutClip", blowoutClip);
    v("exhaustFlameClips", exhaustFlameClips);
  }

  // The loaded asset; when none is held, the first loaded asset of this type.
  static CarEffects* I();
  // Used by tests and code-built scenes to make an asset current without a file.
  static void SetInstance(std::shared_ptr<CarEffects> effects);
  // Loads "DataAssets/CarEffects" (unloading a held one first) and, when the shell's quit
  // event is given, unloads it again on quit.
  static void InitializeFromDefault(core::Event* onQuit = nullptr);
  static void OnQuit();

  // A random clip of a list, or null when the list is empty.
  static std::shared_ptr<engine::AudioClip> Pick(const std::vector<Clip>& clips);
};

}  // namespace game
