#pragma once
// Makes the lights where a street crosses the circuit racer-aware, as a level crossing's
// gates close ahead of a train: while any racer is on the circuit's approach to the
// crossing, the street's lights stay red. A street green that is running ends at once
// and goes through the lights' all-red time; the race's turn lasts while a racer is near.
// The lights keep their own colours and times otherwise.
//
// The approach is a strip along the circuit's centre line, from `reach` metres before
// the crossing to just past it, as wide as the circuit out to its barriers. Its reach is
// what a racer at its fastest covers while the slowest walker that got the last green
// clears the circuit.
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/CollisionMatrix.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace engine {
class Rigidbody;
}

namespace game {

class TrafficLightGroup;

class CrossingGuard : public engine::Component {
 public:
  engine::Ref<TrafficLightGroup> lights;
  int street = 0;                    // the lights' group that lets the street across
  std::vector<core::Vec3> approach;  // centre line points, from the far end of the reach to past the crossing
  float width = 17.0f;               // half width of the strip (m): the circuit out to its barriers, typical 15-20
  float height = 3.0f;               // how far the strip reaches above and below the centre line (m)
  engine::LayerMask racers = 0;      // layers the racers' bodies are on

  bool racerNear = false;  // what the last look found

  template <class V>
  void Visit(V& v) {
    v("lights", lights);
    v("street", street, engine::Within{0.0, 16.0});
    v("approach", approach);
    v("width", width, engine::Within{0.1, 200.0});
    v("height", height, engine::Within{0.1, 50.0});
    v("racers", racers);
  }

  void OnCreate() override;
  void OnFrame() override;

  // The rule, at game time `now`: with a racer near, a running street green ends (its time
  // is up, so the all-red follows) and any other group's turn is kept from running out.
  static void Hold(TrafficLightGroup& lights, int street, bool racerNear, double now);

  // Whether a racer (a body on `racers` that is not a traffic car) is on the approach.
  bool RacerOnApproach();
  // Whether the point is within the strip.
  bool OnApproach(core::Vec3 p) const;

 private:
  std::vector<engine::Rigidbody*> found_;
};

}  // namespace game
