#include "core/Curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace core {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { SortKeys(); }

void Curve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  SortKeys();
}

void Curve::SortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int Curve::AddKey(float time, float value) {
  Keyframe key;
  key.time = time;
  key.value = value;
  key.autoTangents = true;
  return AddKey(key);
}

int Curve::AddKey(const Keyframe& key) {
  if (std::isnan(key.time)) return -1;
  const auto at =
      std::lower_bound(keys_.begin(), keys_.end(), key.time, [](const Keyframe& k, float t) { return k.time < t; });
  if (at != keys_.end() && at->time == key.time) return -1;
  const int index = static_cast<int>(at - keys_.begin());
  keys_.insert(at, key);
  for (int i = index - 1; i <= index + 1; ++i) RefreshAutoTangents(i);
  return index;
}

void Curve::RemoveKey(int index) {
  if (index < 0 || index >= static_cast<int>(keys_.size())) return;
  keys_.erase(keys_.begin() + index);
  RefreshAutoTangents(index - 1);
  RefreshAutoTangents(index);
}

// An inner key takes the slope of the line through its two neighbours (so the curve passes
// through it without a kink); an end key is flat, matching the flat hold beyond it.
void Curve::RefreshAutoTangents(int index) {
  const int count = static_cast<int>(keys_.size());
  if (index < 0 || index >= count || !keys_[index].autoTangents) return;
  float slope = 0.0f;
  if (index > 0 && index < count - 1) {
    const Keyframe& prev = keys_[index - 1];
    const Keyframe& next = keys_[index + 1];
    slope = (next.value - prev.value) / (next.time - prev.time);
  }
  keys_[index].inTangent = slope;
  keys_[index].outTangent = slope;
}

float Curve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  const Keyframe& first = keys_.front();
  const Keyframe& last = keys_.back();
  if (!(time > first.time)) return first.value;  // also catches NaN
  if (time >= last.time) return last.value;

  // First key after `time`; the one before it starts the segment.
  const auto next =
      std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  // An infinite tangent marks a step: hold the value until the next key.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;

  const float dt = b.time - a.time;
  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace core
