#pragma once
// Every clock the game reads. Owned by the scene; components see it through clock().

namespace engine {

struct Clock {
  float timeScale = 1.0f;            // 0 pauses scaled time and physics steps
  float deltaTime = 0.0f;            // scaled length of this frame, or the step length inside a physics step
  float unscaledDeltaTime = 0.0f;    // real length of this frame (capped like deltaTime)
  float fixedDeltaTime = 0.02f;      // physics step length (s); a project setting
  float maxDeltaTime = 1.0f / 3.0f;  // longest frame the clocks accept (s)
  int maxPhysicsStepsPerFrame = 16;  // catch-up steps a slow frame may run
  double time = 0.0;                 // scaled seconds since start (physics time inside a step)
  double fixedTime = 0.0;            // scaled seconds of physics simulated
  double timeSinceLoad = 0.0;        // scaled seconds since the current scene loaded
  double unscaledTime = 0.0;         // real seconds since start, as fed to the frames
  double realtimeSinceStartup = 0.0;
  long long frameCount = 0;
  long long physicsStepCount = 0;
  bool inPhysicsStep = false;
};

}  // namespace engine
