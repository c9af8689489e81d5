#include "replay/ReplayBase.h"

#include <algorithm>

#include "core/Math.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(ReplayBase);

void ReplayBase::AddCar(engine::Entity& root, const std::array<engine::Entity*, 4>& wheels) {
  Car car;
  car.transform = engine::Ref<engine::Entity>(root);
  for (size_t i = 0; i < 4; ++i) {
    engine::Entity* w = wheels[i];
    if (w == nullptr) continue;
    car.wheelTransforms[i] = engine::Ref<engine::Entity>(w);
    engine::Transform* parent = w->transform().parent();
    car.wheelTransformParents[i] = parent != nullptr ? engine::Ref<engine::Entity>(parent->entity()) : nullptr;
    car.wheelTransformPositions[i] = w->transform().localPosition();
  }
  // A race of a few minutes at 50 steps a second; reserving keeps early growth cheap.
  car.states.reserve(8192);
  car.wheelRotations.reserve(8192);
  cars.push_back(std::move(car));
}

void ReplayBase::CaptureEnd() {
  capture = false;
  progressMax = cars.empty() ? 0 : static_cast<int>(cars.front().states.size());
}

void ReplayBase::OnPhysicsStep() {
  if (capture) {
    Record();
  } else if (playback) {
    PlaybackStep();
  }
}

void ReplayBase::Record() {
  auto rotationOf = [](const engine::Ref<engine::Entity>& e) {
    return e ? e->transform().rotation() : core::IdentityQuat();
  };
  for (Car& car : cars) {
    if (!car.transform) continue;
    const engine::Transform& t = car.transform->transform();
    car.states.push_back({t.position(), t.rotation()});
    car.wheelRotations.push_back({rotationOf(car.wheelTransforms[0]), rotationOf(car.wheelTransforms[1]),
                                  rotationOf(car.wheelTransforms[2]), rotationOf(car.wheelTransforms[3])});
  }
}

void ReplayBase::PlaybackRestart() {
  playback = true;
  progress = 0;
}

void ReplayBase::SetReplayProgress(float fraction) {
  progress = core::RoundToInt(static_cast<float>(progressMax) * fraction);
}

void ReplayBase::AdjustSpeed(int speed) {
  if (speed == playbackSpeed) speed = std::clamp(speed, -1, 1);
  playbackSpeed = speed;
}

void ReplayBase::PlaybackStep() {
  progress += playbackSpeed;
  if (progress >= progressMax) {
    PlaybackRestart();
  } else if (progress < 0) {
    progress = 0;
    playbackSpeed = 1;
  }
  const size_t firstCount = cars.empty() ? 0 : cars.front().states.size();
  progressPercent = firstCount > 0 ? static_cast<float>(progress) / static_cast<float>(firstCount) : 0.0f;
  for (Car& car : cars) {
    const size_t i = static_cast<size_t>(progress);
    if (!car.transform || i >= car.states.size()) continue;
    engine::Transform& t = car.transform->transform();
    t.SetPosition(car.states[i].pos);
    t.SetRotation(car.states[i].rot);
    const WheelRotations& w = car.wheelRotations[i];
    const core::Quat rotations[4] = {w.fl, w.fr, w.rl, w.rr};
    for (size_t k = 0; k < 4; ++k) {
      if (car.wheelTransforms[k]) car.wheelTransforms[k]->transform().SetRotation(rotations[k]);
    }
  }
}

}  // namespace game
