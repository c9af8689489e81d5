#pragma once
// A car built in code from boxes: a 1500 kg body with a box collider, four wheels, an
// exhaust, part boxes, health and collision damage, and the car's sounds. It stands in for the authored car templates
// in the test drive, the tests and the benchmarks.
#include <string>

#include "core/Math.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

struct TestCarOptions {
  std::string name = "TestCar";
  core::Vec3 position{0.0f, 0.6f, 0.0f};
  float yawDegrees = 0.0f;
  float mass = 1500.0f;          // kg
  float maxspeed = 220.0f;       // km/h
  float engineTorque = 3000.0f;  // N*m
  Mox_CarControllerV3::DriveType driveType = Mox_CarControllerV3::DriveType::AWD;
  bool canControl = true;
  bool runEngineAtAwake = true;
  bool useNOS = true;
  bool withVisuals = true;  // body, cabin and wheel boxes with renderers
  bool withParts = true;    // body and engine part boxes
};

// Builds the car in one construction batch, so every component is created with the
// options above already in place.
Mox_CarControllerV3& BuildTestCar(engine::Scene& scene, const TestCarOptions& options = {});

// Makes sure the scene has what cars use: the game settings, the car effects, a
// particle pool and a skidmark mesh.
void EnsureCarServices(engine::Scene& scene);

}  // namespace game
