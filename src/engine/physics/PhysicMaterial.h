#pragma once
// A named surface material. Ground types look surfaces up by this name, so two colliders
// share a surface when they share the material (or one with the same name).
#include <memory>
#include <string>

namespace engine {

struct PhysicMaterial {
  std::string name = "Default";  // lookup key for ground types
  float dynamicFriction = 0.6f;  // friction while sliding (ratio, typically 0.3-1)
  float staticFriction = 0.6f;   // friction at rest (ratio, typically 0.3-1)
  float bounciness = 0.0f;       // restitution (0 = no bounce, 1 = elastic)

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("dynamicFriction", dynamicFriction);
    v("staticFriction", staticFriction);
    v("bounciness", bounciness);
  }

  static std::shared_ptr<PhysicMaterial> Make(std::string name, float dynamicFriction, float staticFriction,
                                              float bounciness = 0.0f) {
    auto m = std::make_shared<PhysicMaterial>();
    m->name = std::move(name);
    m->dynamicFriction = dynamicFriction;
    m->staticFriction = staticFriction;
    m->bounciness = bounciness;
    return m;
  }
};

}  // namespace engine
