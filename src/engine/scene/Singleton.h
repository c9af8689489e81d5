#pragma once
// Scene singletons: a scene-wide component reachable as T::I(). The instance is set when
// the component is created, looked up with the finder the first time it is read while
// empty, and reads empty again once its entity is destroyed (the handle is weak).
//
//   class RaceManager : public engine::Component, public engine::SceneSingleton<RaceManager> {
//     void OnCreate() override { SetInstance(this); }
//   };
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"

namespace engine {

template <class T>
class SceneSingleton {
 public:
  static T* I() {
    if (!instance_) {
      if (engine::Scene* scene = engine::Scene::Current()) instance_ = scene->FindFirstOfType<T>(true);
    }
    return instance_.get();
  }
  static T* Instance() { return I(); }
  static bool HasInstance() { return static_cast<bool>(instance_); }

 protected:
  static void SetInstance(T* instance) { instance_ = instance; }
  static void ClearInstance(T* instance) {
    if (instance_.get() == instance) instance_.reset();
  }

 private:
  static inline engine::Ref<T> instance_;
};

}  // namespace engine
