#pragma once
// A loose prop by the road (a cone, a barrel, a fence): frozen in place until something
// hits it at breakForce or harder, then an ordinary falling, tumbling body.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace engine {
class Rigidbody;
}

namespace game {

class DynamicProp : public engine::Component {
 public:
  float breakForce = 20.0f;  // contact speed that knocks it loose (m/s), typical 10-20
  engine::Ref<engine::Rigidbody> rigid;

  template <class V>
  void Visit(V& v) {
    v("breakForce", breakForce, engine::Within{0.0, 1000.0});
  }

  void OnBegin() override;
  void OnContact(const engine::Contact& contact) override;

  bool loose() const { return loose_; }

 private:
  bool loose_ = false;
};

}  // namespace game
