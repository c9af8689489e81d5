#pragma once
// An animation curve: keyframes joined by cubic Hermite segments, held flat before the
// first key and after the last. Tuning data (torque per gear, the rubber band, needle
// scale) is authored as curves and evaluated in hot loops, so Evaluate never allocates.
#include <vector>

namespace core {

struct Keyframe {
  float time = 0.0f;        // where the key sits on the curve's input axis
  float value = 0.0f;       // the curve's value at `time`
  float inTangent = 0.0f;   // slope arriving at the key (value per unit of time)
  float outTangent = 0.0f;  // slope leaving the key (value per unit of time)
  // Whether the tangents are worked out from the neighbours whenever they change (keys
  // added by time and value). Not saved: authored keys carry their own tangents.
  bool autoTangents = false;

  template <class V>
  void Visit(V& v) {
    v("time", time);
    v("value", value);
    v("inTangent", inTangent);
    v("outTangent", outTangent);
  }
};

class Curve {
 public:
  Curve() = default;
  // Keys in any order; they are sorted by time.
  explicit Curve(std::vector<Keyframe> keys);

  // Adds a key with smooth automatic tangents and refreshes its neighbours' automatic
  // tangents. Returns the key's index, or -1 (curve unchanged) when a key already sits at
  // that time.
  int AddKey(float time, float value);
  // Adds a key with the tangents it carries; -1 when a key already sits at that time.
  int AddKey(const Keyframe& key);
  // Removes the key at index (ignored when out of range).
  void RemoveKey(int index);
  void SetKeys(std::vector<Keyframe> keys);
  const std::vector<Keyframe>& keys() const { return keys_; }

  // The curve's value at `time`; 0 for a curve without keys.
  float Evaluate(float time) const;

  template <class V>
  void Visit(V& v) {
    v("keys", keys_);
    // Files may list keys in any order; evaluation needs them sorted.
    SortKeys();
  }

 private:
  void SortKeys();
  void RefreshAutoTangents(int index);

  std::vector<Keyframe> keys_;
};

}  // namespace core
