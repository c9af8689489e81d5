#pragma once
// Cuts the low frequencies of the AudioSource on the same entity.
// The output's filter is a low shelf anchored at 250 Hz whose knee moves up as its low gain
// goes down (knee ≈ 250 Hz / √gain). A low gain of (250 / cutoff)² therefore puts the −3 dB
// point at the cutoff with a 12 dB per octave fall below it, like a second-order high-pass,
// for cutoffs from 250 Hz up to about 8 kHz (the deepest shelf; higher cutoffs stop there).
// The resonance is kept for the data but the shelf has no resonant peak.
#include "engine/scene/Component.h"

namespace engine {

class AudioHighPassFilter : public Component {
 public:
  float cutoffFrequency = 5000.0f;  // frequency (Hz) below which sound is cut; typical 500..10000
  float highpassResonanceQ = 1.0f;  // resonance at the cutoff (Q); typical 1..10 (not rendered)

  template <class V>
  void Visit(V& v) {
    v("cutoffFrequency", cutoffFrequency);
    v("highpassResonanceQ", highpassResonanceQ);
  }

  // The shelf gain below the corner, 0..1, that the output filter uses for this cutoff.
  static float LowGainForCutoff(float cutoffHz);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
