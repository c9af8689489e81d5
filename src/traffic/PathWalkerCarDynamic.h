#pragma once
// A traffic car driven through its own vehicle controller: it steers at the next node of
// the network with a slow sideways weave, slows for sharp approaches, steers round what
// its ray fan sees, brakes for what is straight ahead and is put back on the path after
// ten seconds stuck. It does not stop for zones or lights.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/Entity.h"
#include "traffic/Node.h"
#include "traffic/PathWalker.h"
#include "vehicle/SensorFan.h"

namespace game {

class Mox_CarControllerV3;

class PathWalkerCarDynamic : public PathWalker {
 public:
  engine::Ref<Mox_CarControllerV3> car_controller;
  engine::Ref<engine::Entity> target;  // the target node's object
  engine::Ref<Node> targetNode;
  int nextNodeIndex = 0;          // the connection of targetNode chosen last
  float nodepassDistance = 6.0f;  // within this of the target node it aims at the next (m)

  bool shouldBrake = false;
  float throttle = 0.0f;
  float throttleSensitvity = 0.0f;
  float newSteer = 0.0f;
  float avoidanceSteer = 0.0f;
  core::Vec3 steerVector{0.0f};
  float targetAngle = 0.0f;  // bearing of the aim point (deg), positive to the right
  core::Vec3 offsetTargetPos{0.0f};
  float aproachingAngle = 0.0f;  // degrees between the path's way on and the car's heading
  float cautionRequired = 0.0f;  // 0..1
  float requiredSpeed = 0.0f;    // km/h
  float maxSpeed = 50.0f;        // cruising speed (km/h), typical 40-60

  float accelerationSensitivity = 1.0f;  // throttle per km/h below the wanted speed
  float brakeSensitivity = 0.5f;         // brake per km/h above it
  float steerSensitivity = 0.01f;        // steering input per degree of bearing
  float avoidanceSensitivity = 0.1f;     // largest steering correction from the side rays
  float cautionAngle = 45.0f;            // approach angle of full caution (deg)
  float cautionSpeed = 0.9f;             // fraction of maxSpeed wanted at full caution
  float maxWanderDistance = 10.0f;       // amplitude of the sideways weave (m)
  float wanderRate = 0.2f;               // speed of the weave (noise units per s)
  bool randomMaxWanderDistance = false;  // draw the weave amplitude in [0, maxWanderDistance] at start
  bool randomWanderRate = false;         // draw the weave speed in [0.01, 0.2] at start

  float forward_rayDistance = 8.0f;
  float wideAngle_rayDistance = 8.0f;
  float shortAngle_rayDistance = 10.0f;
  float sideways_rayDistance = 4.0f;
  float rayHeight = 0.5f;        // ray origin above the car's position (m)
  unsigned avoidanceLayers = 0;  // what the rays see (bit mask)
  unsigned layers = 0;           // avoidanceLayers, copied when created
  core::Vec3 rayStart{0.0f};
  engine::RaycastHit hit;

  float stuckTimer = 0.0f;   // seconds spent at walking pace
  float randomValue = 0.0f;  // [0, 100]: second noise coordinate, so each car weaves its own way
  int ignoreCollisionLayer = -1;

  template <class V>
  void Visit(V& v) {
    PathWalker::Visit(v);
    v("car_controller", car_controller);
    v("targetNode", targetNode);
    v("nextNodeIndex", nextNodeIndex);
    v("nodepassDistance", nodepassDistance, engine::Within{0.0, 1000.0});
    v("maxSpeed", maxSpeed, engine::Within{0.0, 500.0});
    v("accelerationSensitivity", accelerationSensitivity);
    v("brakeSensitivity", brakeSensitivity);
    v("steerSensitivity", steerSensitivity);
    v("avoidanceSensitivity", avoidanceSensitivity);
    v("cautionAngle", cautionAngle);
    v("cautionSpeed", cautionSpeed);
    v("maxWanderDistance", maxWanderDistance);
    v("wanderRate", wanderRate);
    v("randomMaxWanderDistance", randomMaxWanderDistance);
    v("randomWanderRate", randomWanderRate);
    v("forward_rayDistance", forward_rayDistance);
    v("wideAngle_rayDistance", wideAngle_rayDistance);
    v("shortAngle_rayDistance", shortAngle_rayDistance);
    v("sideways_rayDistance", sideways_rayDistance);
    v("rayHeight", rayHeight);
    v("avoidanceLayers", avoidanceLayers);
    v("stuckTimer", stuckTimer);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void Setup(Node& node) override;

 private:
  void PassNode();
  void Sensors();
  void CheckIfStuck();
  void Navigate();
  void FeedInput();

  SensorFanReading sensors_;
};

}  // namespace game
