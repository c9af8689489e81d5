#include "platform/SoundSet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace game {

namespace {

using Buffer = std::vector<float>;
constexpr float kRate = static_cast<float>(soundset::kSampleRate);
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// ---- building blocks ---------------------------------------------------------------

// Our own generator so the set is the same everywhere (splitmix64).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // The state only ever moves by a fixed odd step, and the mixing below works on a copy. The
  // sequence therefore depends on nothing but the seed and the number of calls made so far.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215/16777216,
  // so it cannot round up to 1, and callers that scale it to pick an index or a count rely on
  // that.
  float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }  // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  float Signed() { return Range(-1.0f, 1.0f); }

 private:
  std::uint64_t state_;
};

// Second-order filter (the usual cookbook forms), transposed direct form II.
class Biquad {
 public:
  static Biquad Lowpass(float hz, float q) { return Make(hz, q, Kind::Low); }
  static Biquad Highpass(float hz, float q) { return Make(hz, q, Kind::High); }
  static Biquad Bandpass(float hz, float q) { return Make(hz, q, Kind::Band); }
  // `z1_` has to be updated before `z2_` because it needs the value `z2_` had from the previous
  // sample. The two carry the filter's history, so each signal needs its own filter object.
  float Process(float x) {
    const float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }
  // New coefficients, same state: for filters that move while they run.
  void Retune(const Biquad& other) {
    // Assigning the whole object would also clear `z1_` and `z2_`, and the sudden loss of history
    // would be heard as a click.
    b0_ = other.b0_, b1_ = other.b1_, b2_ = other.b2_, a1_ = other.a1_, a2_ = other.a2_;
  }
  void Apply(Buffer& buffer) {
    for (float& v : buffer) v = Process(v);
  }

 private:
  enum class Kind { Low, High, Band };
  // Everything is divided by `a0` here so that Process needs no division. The low and high forms
  // pass their far end at gain 1, and the band form has gain 1 at its centre. `q` must not be
  // zero.
  static Biquad Make(float hz, float q, Kind kind) {
    // The clamp keeps the frequency above zero and below half the sample rate, where these
    // formulas hold.
    const float w = kTwoPi * std::clamp(hz, 10.0f, kRate * 0.45f) / kRate;
    const float alpha = std::sin(w) / (2.0f * q), c = std::cos(w), a0 = 1.0f + alpha;
    Biquad f;
    switch (kind) {
      case Kind::Low:
        f.b0_ = f.b2_ = (1.0f - c) / 2.0f / a0;
        f.b1_ = (1.0f - c) / a0;
        break;
      case Kind::High:
        f.b0_ = f.b2_ = (1.0f + c) / 2.0f / a0;
        f.b1_ = -(1.0f + c) / a0;
        break;
      case Kind::Band:
        f.b0_ = alpha / a0;
        f.b1_ = 0.0f;
        f.b2_ = -alpha / a0;
        break;
    }
    f.a1_ = -2.0f * c / a0;
    f.a2_ = (1.0f - alpha) / a0;
    return f;
  }
  // The defaults pass the input through unchanged until Make fills in real coefficients.
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// A slowly wandering value in [-1, 1]: smoothed random steps, for gusts, flutter and drift.
class Drift {
 public:
  // Keeps a reference, so the generator must outlive the drift, and its draws are interleaved with
  // those of whatever else uses that generator. The step assumes one Next call per output sample.
  Drift(Rng& rng, float changesPerSecond) : rng_(rng), step_(changesPerSecond / kRate) {}
  // Both ends start at 0, so the value rests at 0 until the first wrap. At 2 changes per second
  // that is the first half second. Only one turn is taken off per call, so the rate must stay
  // below the sample rate.
  float Next() {
    phase_ += step_;
    if (phase_ >= 1.0f) {
      phase_ -= 1.0f;
      from_ = to_;
      to_ = rng_.Signed();
    }
    // The curve is flat at both ends, so successive segments join without a corner. For example, a
    // phase of 0.25 gives 0.0625 * 2.5 = 0.156.
    const float t = phase_ * phase_ * (3.0f - 2.0f * phase_);
    return from_ + (to_ - from_) * t;
  }

 private:
  Rng& rng_;
  float step_;
  float phase_ = 0.0f, from_ = 0.0f, to_ = 0.0f;
};

Buffer Silence(float seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0f); }
float TimeOf(size_t i) { return static_cast<float>(i) / kRate; }

// Adds a decaying sine (a struck mode) starting at `start` seconds; wraps round when `wrap`.
void AddMode(Buffer& out, float start, float hz, float amplitude, float decaySeconds, bool wrap = false) {
  const auto first = static_cast<long>(start * kRate);
  // After seven decay times the level is e^-7, about 0.001 of the start, so stopping there is not
  // heard. Without `wrap`, a mode that reaches the end of the buffer is simply cut off.
  const auto length = static_cast<long>(decaySeconds * 7.0f * kRate);
  const long size = static_cast<long>(out.size());
  for (long n = 0; n < length; ++n) {
    long at = first + n;
    if (wrap) at %= size;
    if (at >= size) break;
    const float t = static_cast<float>(n) / kRate;
    out[static_cast<size_t>(at)] += amplitude * std::exp(-t / decaySeconds) * std::sin(kTwoPi * hz * t);
  }
}

// Adds a filtered noise burst with an exponential decay (and a 0.3 ms attack, so no click).
void AddNoiseBurst(Buffer& out, Rng& rng, float start, float amplitude, float decaySeconds, Biquad filter) {
  // The filter is taken by value, so each burst works on its own copy. One random number is drawn
  // per sample written, so a burst cut short by the end of `out` draws fewer and shifts what later
  // draws return.
  const auto first = static_cast<size_t>(start * kRate);
  const auto length = static_cast<size_t>(decaySeconds * 7.0f * kRate);
  for (size_t n = 0; n < length && first + n < out.size(); ++n) {
    const float t = static_cast<float>(n) / kRate;
    const float attack = std::min(1.0f, t / 0.0003f);
    out[first + n] += amplitude * attack * std::exp(-t / decaySeconds) * filter.Process(rng.Signed());
  }
}

// A low thump: a sine whose pitch falls from `fromHz` to `toHz`.
void AddThump(Buffer& out, float start, float fromHz, float toHz, float amplitude, float decaySeconds) {
  const auto first = static_cast<size_t>(start * kRate);
  const auto length = static_cast<size_t>(decaySeconds * 6.0f * kRate);
  float phase = 0.0f;
  for (size_t n = 0; n < length && first + n < out.size(); ++n) {
    const float t = static_cast<float>(n) / kRate;
    // The fall has its own 40 ms time constant, whatever the loudness decay is. From 160 to 48 Hz,
    // the pitch after 40 ms is 48 + 112 * 0.37, about 89 Hz.
    const float hz = toHz + (fromHz - toHz) * std::exp(-t / 0.04f);
    // The phase is summed step by step because the pitch changes. Multiplying the current pitch by
    // the elapsed time would give a different, wrongly bent sweep.
    phase += hz / kRate;
    out[first + n] += amplitude * std::exp(-t / decaySeconds) * std::sin(kTwoPi * phase);
  }
}

void RemoveDc(Buffer& x) {
  Biquad dc = Biquad::Highpass(20.0f, 0.7f);
  dc.Apply(x);
}

void Normalize(Buffer& x, float peak) {
  float highest = 0.0f;
  for (float v : x) highest = std::max(highest, std::fabs(v));
  // A silent buffer is left alone, which also avoids dividing by zero.
  if (highest <= 0.0f) return;
  const float gain = peak / highest;
  for (float& v : x) v *= gain;
}

// Short fades so one-shots start and end at rest.
void FadeEdges(Buffer& x, float inSeconds, float outSeconds) {
  // Lengths are capped at the buffer size, and where the two fades overlap both gains apply. A
  // fade of zero length skips its loop, so nothing is divided by zero.
  const auto in = std::min(x.size(), static_cast<size_t>(inSeconds * kRate));
  const auto out = std::min(x.size(), static_cast<size_t>(outSeconds * kRate));
  for (size_t i = 0; i < in; ++i) x[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (size_t i = 0; i < out; ++i) x[x.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// A one-shot made ready: no offset, starts and ends at rest, at the given peak.
Buffer FinishOneShot(Buffer x, float fadeIn, float fadeOut, float peak) {
  // The order matters: the filter can leave the ends away from zero, so the fades follow it, and
  // both change the peak, so the level is set last.
  RemoveDc(x);
  FadeEdges(x, fadeIn, fadeOut);
  Normalize(x, peak);
  return x;
}

// `x` holds `loopFrames` plus a tail; the tail is cross-faded over the start so the end
// runs into the beginning without a seam. The fade gains are corrected for how alike the two
// overlapping parts are, so neither a periodic tone (alike) nor noise (unlike) swells or dips.
Buffer MakeLoop(const Buffer& x, size_t loopFrames) {
  // `x` must hold at least `loopFrames` samples, or this unsigned subtraction wraps round. The
  // fade uses the whole tail, up to half the loop: 2 s with a 0.3 s tail fades over 0.3 s.
  const size_t fade = std::min(x.size() - loopFrames, loopFrames / 2);
  double cross = 0.0, headEnergy = 0.0, tailEnergy = 0.0;
  for (size_t i = 0; i < fade; ++i) {
    cross += double(x[i]) * x[loopFrames + i];
    headEnergy += double(x[i]) * x[i];
    tailEnergy += double(x[loopFrames + i]) * x[loopFrames + i];
  }
  // Normalised correlation of the two parts: 1 for identical shapes, near 0 for unrelated noise,
  // negative when they oppose each other. If either part is silent it is taken as 0.
  const float alike =
      headEnergy > 0.0 && tailEnergy > 0.0 ? static_cast<float>(cross / std::sqrt(headEnergy * tailEnergy)) : 0.0f;
  Buffer loop(x.begin(), x.begin() + static_cast<long>(loopFrames));
  for (size_t i = 0; i < fade; ++i) {
    // At the start `a` is almost 0, so the loop opens with nearly `x[loopFrames]`, the sample that
    // follows the loop's last one in the render. That is what hides the seam.
    const float a = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade), b = 1.0f - a;
    // Halfway through, identical parts give a norm of 1, a plain linear fade. Unrelated parts give
    // sqrt(0.5) = 0.71, which lifts the mix by 1.41 to hold its power. The floor of 0.25 limits
    // the boost to 2 when the parts cancel.
    const float norm = std::sqrt(std::max(a * a + b * b + 2.0f * alike * a * b, 0.25f));
    loop[i] = (x[i] * a + x[loopFrames + i] * b) / norm;
  }
  // The offset is removed by subtracting one constant, which shifts both ends equally. A high-pass
  // filter starting from rest would change the start and the end differently and reopen the seam.
  float mean = 0.0f;
  for (float v : loop) mean += v;
  mean /= static_cast<float>(loop.size());
  for (float& v : loop) v -= mean;
  return loop;
}

// A loop of `loopSeconds` from a per-sample generator, rendered with a tail for the seam.
template <class Sample>
Buffer SynthLoop(float loopSeconds, float peak, Sample&& sample) {
  // The extra 15% is the tail MakeLoop needs: a 2 s loop renders 2.3 s. The generator is called
  // once per sample in rising order, so it may keep phases and filters in captured variables.
  Buffer x = Silence(loopSeconds * 1.15f);
  for (size_t i = 0; i < x.size(); ++i) x[i] = sample(i);
  Buffer loop = MakeLoop(x, static_cast<size_t>(loopSeconds * kRate));
  Normalize(loop, peak);
  return loop;
}

std::shared_ptr<engine::AudioClip> ToClip(std::string name, const Buffer& x) {
  return engine::AudioClip::FromSamples(std::move(name), soundset::kSampleRate, 1, x);
}

// ---- engines -----------------------------------------------------------------------

// An inline four-stroke four: two firings per crank turn. Each firing is an exhaust pulse
// (a fast rise and decay plus a burst of combustion noise) whose size differs a little per
// cylinder, which puts the crank-order rumble under the firing tone; the pulses then ring
// through the exhaust's resonances. Under load the pulses are sharp and bright; coasting
// they are soft, dark and uneven.
Buffer RenderEngine(float seconds, const std::function<float(float)>& rpmAt, const std::function<float(float)>& loadAt,
                    std::uint64_t seed) {
  Rng rng(seed);
  Buffer pulses = Silence(seconds), noise = Silence(seconds);
  constexpr float kCylinderSize[4] = {1.0f, 0.84f, 0.95f, 0.78f};
  // Firing times by integrating the crank phase.
  double crank = 0.0;  // turns
  int firing = 0;
  for (size_t i = 0; i < pulses.size(); ++i) {
    const float t = TimeOf(i);
    // The crank position is a double because very small steps are added up over the whole sound,
    // and rounding in a float would pull the firing times off pitch.
    crank += rpmAt(t) / 60.0 / kRate;
    // A firing is due each half turn, the first at sample 0. At 1200 rpm the crank makes 20 turns
    // a second, which gives 40 firings. At most one firing is started per sample.
    if (crank * 2.0 < firing) continue;
    const float load = std::clamp(loadAt(t), 0.0f, 1.0f);
    // Coasting varies more from pulse to pulse: the spread is 0.04 at full load and 0.16 at none.
    const float jitter = (1.0f - load) * 0.12f + 0.04f;
    const float size = kCylinderSize[firing % 4] * (1.0f + jitter * rng.Signed());
    const float rise = 0.00035f + 0.0006f * (1.0f - load);
    const float decay = 0.0012f + 0.0018f * (1.0f - load);
    // Eight decay times: 9.6 ms at full load and 24 ms at none. At 6000 rpm firings are only 5 ms
    // apart, so pulses overlap, which is why they are added rather than stored.
    const size_t length = static_cast<size_t>((decay * 8.0f) * kRate);
    for (size_t n = 0; n < length && i + n < pulses.size(); ++n) {
      const float u = static_cast<float>(n) / kRate;
      const float shape = (1.0f - std::exp(-u / rise)) * std::exp(-u / decay);
      pulses[i + n] += size * shape;
      // The combustion noise goes to its own buffer so that it can take a separate filter and gain
      // from the pulse shapes.
      noise[i + n] += size * (0.3f + 0.5f * load) * std::exp(-u / (decay * 1.5f)) * rng.Signed();
    }
    ++firing;
  }
  Buffer out = Silence(seconds);
  Biquad pipe1 = Biquad::Bandpass(160.0f, 1.2f), pipe2 = Biquad::Bandpass(480.0f, 2.5f),
         pipe3 = Biquad::Bandpass(1350.0f, 3.0f), body = Biquad::Lowpass(900.0f, 0.7f);
  Biquad hiss = Biquad::Bandpass(2400.0f, 0.7f), tone = Biquad::Lowpass(3500.0f, 0.7f);
  Biquad valves = Biquad::Bandpass(4500.0f, 2.0f);
  for (size_t i = 0; i < out.size(); ++i) {
    const float load = std::clamp(loadAt(TimeOf(i)), 0.0f, 1.0f);
    // 7000 rpm counts as 1, and the cap of 1.2 is reached at 8400 rpm.
    const float revs = std::clamp(rpmAt(TimeOf(i)) / 7000.0f, 0.0f, 1.2f);  // high revs rasp more
    const float p = pulses[i];
    // Load and revs mostly raise the upper resonances. The 1350 Hz one has a gain of 0.6 at no
    // load and no revs, but 4.5 with both at 1, while the body and the lowest pipe stay fixed.
    float v = 0.5f * body.Process(p) + 1.2f * pipe1.Process(p) + (1.0f + 1.2f * load) * pipe2.Process(p) +
              (0.6f + 2.4f * load + 1.5f * revs) * pipe3.Process(p);
    v += (0.4f + 1.0f * load + 0.6f * revs) * hiss.Process(noise[i]);
    // The constant 0.5 keeps a little mechanical noise between firings, and the pulse adds more on
    // top of it.
    v += 0.02f * valves.Process(rng.Signed()) * (0.5f + p);
    out[i] = tone.Process(v);
  }
  return out;
}

}  // namespace

namespace {

// A whole number of engine cycles (two crank turns) of about two seconds, looping.
Buffer EngineLoop(int rpm, float load) {
  // Two turns contain four firings, one full pass through the cylinder sizes. Ending on a whole
  // cycle means the uneven pattern carries on across the seam. `rpm` must be above zero.
  const float cycle = 120.0f / static_cast<float>(rpm);
  // At 7000 rpm a cycle lasts 17.14 ms, and 116.67 cycles round to 117, a loop of about 2.006 s.
  // Very low speeds still get one whole cycle.
  const float cycles = std::max(1.0f, std::round(2.0f / cycle));
  const auto loopFrames = static_cast<size_t>(std::lround(cycles * cycle * kRate));
  // The extra quarter second is the tail that MakeLoop fades over the start.
  const float seconds = static_cast<float>(loopFrames) / kRate + 0.25f;
  // The seed steps by 16 per rpm and adds ten times the load, cut to a whole number: 10 for load
  // 1, 4 for 0.4 and 1 for 0.15. The same speed at those loads therefore gets different noise.
  Buffer x = RenderEngine(
      seconds, [rpm](float) { return static_cast<float>(rpm); }, [load](float) { return load; },
      0xE61E00ull + static_cast<std::uint64_t>(rpm) * 16 + static_cast<std::uint64_t>(load * 10.0f));
  Buffer loop = MakeLoop(x, loopFrames);
  // Loops under load are louder: the peak is 0.9 at load 1 and 0.645 at 0.15.
  Normalize(loop, 0.6f + 0.3f * load);
  return loop;
}

}  // namespace

// Coasting uses a load of 0.15 rather than 0, so some rasp and hiss remain. The clip name carries
// the load state and the speed, and GenerateSoundSet reuses it as the entry's name.
std::shared_ptr<engine::AudioClip> GenerateEngineLoop(int rpm, bool underLoad) {
  return ToClip(fmt::format("{}_{}", underLoad ? "EngineOn" : "EngineOff", rpm),
                EngineLoop(rpm, underLoad ? 1.0f : 0.15f));
}

namespace {

Buffer EngineStart() {
  // Starter motor turning the engine over, it catches, revs and settles to idle.
  auto rpm = [](float t) {
    if (t < 0.7f) return 260.0f + 40.0f * std::sin(kTwoPi * 4.0f * t);
    const float u = t - 0.7f;
    // The term u / 0.25 * exp(1 - u / 0.25) peaks at exactly 1 when u is 0.25. The revs so reach
    // 2800 at 0.95 s, then sink back towards 900, with about 977 left at the end.
    return 900.0f + 1900.0f * u / 0.25f * std::exp(1.0f - u / 0.25f);
  };
  auto load = [](float t) { return t < 0.7f ? 0.1f : (t < 1.1f ? 1.0f : 0.3f); };
  Buffer x = RenderEngine(2.2f, rpm, load, 0x57A27ull);
  // The starter's own whine while it cranks.
  float phase = 0.0f;
  for (size_t i = 0; i < x.size(); ++i) {
    const float t = TimeOf(i);
    if (t > 0.75f) break;
    phase += (380.0f + 30.0f * std::sin(kTwoPi * 4.0f * t)) / kRate;
    const float saw = 2.0f * (phase - std::floor(phase)) - 1.0f;
    // The engine sound fades in over the first 50 ms. The whine fades out between 0.70 and 0.75 s,
    // overlapping the moment the engine catches, so neither starts nor stops abruptly.
    x[i] = x[i] * std::min(1.0f, t / 0.05f) + 0.08f * saw * std::min(1.0f, (0.75f - t) / 0.05f);
  }
  return FinishOneShot(std::move(x), 0.005f, 0.3f, 0.89f);
}

Buffer GearShift(std::uint64_t seed) {
  Rng rng(seed);
  Buffer x = Silence(0.4f);
  // One detune factor is shared by most parts of the sound, so a variant shifts as a whole, like a
  // slightly different gearbox.
  const float detune = rng.Range(0.9f, 1.1f);
  AddNoiseBurst(x, rng, 0.0f, 0.5f, 0.006f, Biquad::Bandpass(2300.0f * detune, 4.0f));  // lever leaves the gate
  AddThump(x, 0.0f, 140.0f, 70.0f * detune, 0.35f, 0.03f);
  // The second, heavier hit follows 80 to 120 ms after the first, and its burst, thump and two
  // modes all start together.
  const float engage = rng.Range(0.08f, 0.12f);
  AddNoiseBurst(x, rng, engage, 0.8f, 0.01f, Biquad::Bandpass(1700.0f * detune, 3.0f));  // dog teeth engage
  AddThump(x, engage, 180.0f, 85.0f * detune, 0.6f, 0.05f);
  AddMode(x, engage, 930.0f * detune, 0.12f, 0.04f);
  AddMode(x, engage, 2210.0f * detune, 0.07f, 0.025f);
  // No peak is set here, unlike in FinishOneShot, so the level is whatever the parts add up to and
  // can differ between seeds.
  RemoveDc(x);
  FadeEdges(x, 0.001f, 0.05f);
  return x;
}

Buffer Skid() {
  Rng rng(0x5C1Dull);
  // The three drifts and the noise share one generator, so adding or reordering a Next call
  // changes the whole texture.
  Drift pitch(rng, 3.0f), flutter(rng, 35.0f), grip(rng, 6.0f);
  Biquad scrub = Biquad::Bandpass(3000.0f, 1.0f), body = Biquad::Bandpass(1150.0f, 6.0f);
  float phase = 0.0f;
  return SynthLoop(2.0f, 0.85f, [&](size_t) {
    const float hz = 1050.0f + 80.0f * pitch.Next();
    phase += hz / kRate;
    const float w = kTwoPi * phase;
    const float squeal = std::sin(w) + 0.45f * std::sin(2.0f * w + 0.3f) + 0.2f * std::sin(3.0f * w + 1.1f);
    // The fast flutter swings the level between 0.3 and 1, which gives the squeal its chatter. The
    // slower grip factor moves between 0.3 and 0.8.
    const float stickSlip = 0.65f + 0.35f * flutter.Next();
    const float tonal = 0.55f + 0.25f * grip.Next();
    const float n = rng.Signed();
    return tonal * stickSlip * (0.5f * squeal + 1.5f * body.Process(n)) + 0.35f * scrub.Process(n);
  });
}

Buffer Wind() {
  Rng rng(0x817Dull);
  Drift gust(rng, 0.8f), centre(rng, 0.6f), level(rng, 0.9f);
  Biquad rumble = Biquad::Lowpass(260.0f, 0.7f), band = Biquad::Bandpass(550.0f, 1.8f);
  float brown = 0.0f;
  return SynthLoop(4.0f, 0.8f, [&](size_t i) {
    // The band the air rushes in moves with the gusts (re-tuned every 64 samples).
    if (i % 64 == 0) band.Retune(Biquad::Bandpass(550.0f + 300.0f * centre.Next(), 1.8f));
    const float g = 0.6f + 0.4f * gust.Next();
    const float n = rng.Signed();
    // A leaky sum of the noise, which favours low frequencies. The 0.995 lets old values fade and
    // bounds the result at 0.05 / 0.005 = 10; a plain sum would wander off without limit.
    brown = 0.995f * brown + 0.05f * n;
    return g * (0.8f * rumble.Process(brown) + (0.5f + 0.3f * level.Next()) * band.Process(n) + 0.04f * n);
  });
}

Buffer BrakeSqueal() {
  Rng rng(0xB4A4Eull);
  Drift wobble(rng, 7.0f), grab(rng, 3.0f);
  Biquad grind = Biquad::Bandpass(1500.0f, 1.5f);
  float phase = 0.0f;
  return SynthLoop(1.5f, 0.75f, [&](size_t) {
    // The phase is left to grow instead of being wrapped at 1, because the partial at 1.49 times
    // the pitch would jump at every wrap.
    phase += (3150.0f + 25.0f * wobble.Next()) / kRate;
    const float w = kTwoPi * phase;
    // A pad ringing on the disc: a main mode, its octave and an off-harmonic plate mode.
    const float ring = std::sin(w) + 0.3f * std::sin(2.0f * w) + 0.18f * std::sin(1.49f * w);
    const float level = 0.6f + 0.4f * grab.Next();
    return 0.5f * level * ring + 0.5f * grind.Process(rng.Signed());
  });
}

Buffer Nitro() {
  Rng rng(0x2707ull);
  Drift surge(rng, 4.0f);
  Biquad hiss = Biquad::Highpass(1800.0f, 0.7f), jet = Biquad::Bandpass(4200.0f, 1.2f),
         roar = Biquad::Lowpass(180.0f, 0.9f);
  return SynthLoop(2.0f, 0.85f, [&](size_t) {
    const float n = rng.Signed();
    const float s = 0.85f + 0.15f * surge.Next();
    // The roar gets its own random number so that it moves independently of the hiss and jet,
    // which share `n`.
    return s * (0.5f * hiss.Process(n) + 0.7f * jet.Process(n) + 1.2f * roar.Process(rng.Signed()));
  });
}

Buffer TurboWhistle() {
  Rng rng(0x7B0ull);
  Drift wobble(rng, 5.0f);
  Biquad air = Biquad::Bandpass(9000.0f, 1.5f);
  float phase = 0.0f;
  return SynthLoop(1.0f, 0.7f, [&](size_t) {
    // The whistle wavers between 4560 and 4640 Hz. Its octave falls close to the 9000 Hz air band,
    // so tone and noise blend.
    phase += (4600.0f + 40.0f * wobble.Next()) / kRate;
    const float w = kTwoPi * phase;
    return 0.6f * std::sin(w) + 0.12f * std::sin(2.0f * w) + 0.4f * air.Process(rng.Signed());
  });
}

Buffer BlowOff(std::uint64_t seed) {
  // A valve dumping boost: a hiss whose band falls as the pressure goes.
  Rng rng(seed);
  Buffer x = Silence(0.7f);
  const float top = rng.Range(3000.0f, 3800.0f);
  Biquad band = Biquad::Bandpass(top, 2.0f), air = Biquad::Highpass(5000.0f, 0.7f);
  for (size_t i = 0; i < x.size(); ++i) {
    const float t = TimeOf(i);
    // With `top` at 3400 Hz the band starts at 4000 Hz and has fallen to about 1330 Hz after 0.7
    // s. Coefficients are refreshed every 32 samples to save work, and Retune keeps the filter
    // running smoothly across each change.
    if (i % 32 == 0) band.Retune(Biquad::Bandpass(top * std::exp(-t * 2.2f) + 600.0f, 2.0f));
    // The hiss rises in 10 ms and then dies away with a time constant of 180 ms.
    const float envelope = std::min(1.0f, t / 0.01f) * std::exp(-t / 0.18f);
    const float n = rng.Signed();
    x[i] = envelope * (1.4f * band.Process(n) + 0.25f * air.Process(n));
  }
  return FinishOneShot(std::move(x), 0.002f, 0.1f, 0.8f);
}

Buffer Reversing() {
  // Straight-cut reverse gear whine: a gear-mesh tone with its sidebands.
  Rng rng(0x4E7ull);
  Drift wobble(rng, 6.0f);
  Biquad rattle = Biquad::Bandpass(700.0f, 2.0f);
  float phase = 0.0f;
  return SynthLoop(1.0f, 0.7f, [&](size_t) {
    phase += (820.0f + 6.0f * wobble.Next()) / kRate;
    const float w = kTwoPi * phase;
    const float mesh = std::sin(w) + 0.5f * std::sin(2.0f * w) + 0.25f * std::sin(3.0f * w);
    // Amplitude swings between 0.7 and 1.3 at 820 / 23, about 36 Hz. Like the other multiples of
    // `w`, this needs a phase that is never wrapped.
    const float am = 1.0f + 0.3f * std::sin(w / 23.0f);  // once-per-turn sideband
    return 0.5f * am * mesh + 0.3f * rattle.Process(rng.Signed());
  });
}

Buffer Rolling(std::uint64_t seed, float roughness) {
  // Tyres rolling: low road roar with small bumps; rougher surfaces add gravel crunch.
  Rng rng(seed);
  Biquad roar = Biquad::Lowpass(300.0f, 0.8f), crunch = Biquad::Bandpass(2200.0f, 0.9f);
  Drift swell(rng, 2.0f);
  return SynthLoop(2.0f, 0.7f, [&](size_t) {
    const float n = rng.Signed();
    float v = 1.5f * (0.8f + 0.2f * swell.Next()) * roar.Process(n);
    if (rng.Uniform() < 0.0004f * (1.0f + 20.0f * roughness)) v += rng.Signed() * 0.6f * roughness;
    // The crunch scales with roughness: tarmac at 0 gets none and gravel at 1 gets it at a gain of
    // 0.3.
    return v + roughness * 0.3f * crunch.Process(n);
  });
}

Buffer Backfire(std::uint64_t seed) {
  Rng rng(seed);
  Buffer x = Silence(0.45f);
  // Uniform stays below 1, so this gives one or two pops.
  const int pops = 1 + static_cast<int>(rng.Uniform() * 2.0f);
  float at = 0.0f;
  for (int p = 0; p < pops; ++p) {
    const float size = p == 0 ? 1.0f : rng.Range(0.4f, 0.7f);
    AddNoiseBurst(x, rng, at, 1.2f * size, 0.012f, Biquad::Lowpass(1800.0f, 0.8f));
    AddThump(x, at, 200.0f, 55.0f, 0.9f * size, 0.05f);
    AddNoiseBurst(x, rng, at + 0.002f, 0.3f * size, 0.04f, Biquad::Bandpass(600.0f, 1.0f));
    // A second pop comes 60 to 120 ms after the first and is 0.4 to 0.7 times its size.
    at += rng.Range(0.06f, 0.12f);
  }
  return FinishOneShot(std::move(x), 0.0005f, 0.08f, 0.89f);
}

Buffer Crash(int strength, std::uint64_t seed) {
  Rng rng(seed);
  const float size = 0.5f + 0.5f * static_cast<float>(strength);  // 0.5, 1, 1.5
  // Lengths are 0.6, 1.2 and 1.8 s for strengths 0, 1 and 2.
  const float seconds = 0.6f + 0.6f * static_cast<float>(strength);
  Buffer x = Silence(seconds);
  // The hit itself: a crunch of noise and a body thump, bigger and lower for harder hits.
  AddNoiseBurst(x, rng, 0.0f, 1.0f, 0.01f * size, Biquad::Lowpass(3500.0f, 0.7f));
  AddNoiseBurst(x, rng, 0.0f, 0.5f, 0.05f * size, Biquad::Bandpass(900.0f, 0.8f));
  // The thump settles at 60, 50 or 40 Hz as the strength rises.
  AddThump(x, 0.0f, 160.0f, 60.0f - 10.0f * static_cast<float>(strength), 0.9f, 0.06f * size);
  // Sheet metal crumpling: a dense spray of short crunches that thins out.
  const int grains = static_cast<int>(40.0f * size);
  for (int g = 0; g < grains; ++g) {
    // Squaring `u` crowds the grains towards the hit: half of them fall in the first quarter of
    // the span. The same `u` lowers the level, so late grains are also quiet.
    const float u = rng.Uniform();
    const float at = 0.25f * size * u * u;
    AddNoiseBurst(x, rng, at, rng.Range(0.1f, 0.45f) * (1.0f - u), rng.Range(0.003f, 0.012f),
                  Biquad::Bandpass(rng.Range(400.0f, 4000.0f), 1.5f));
  }
  // Panels ringing: inharmonic modes of bent sheet metal, damped by the crumple.
  const int modes = 6 + 5 * strength;
  // There are 6, 11 or 16 modes by strength, and harder hits also ring longer through `size`.
  for (int m = 0; m < modes; ++m) {
    const float hz = rng.Range(280.0f, 3400.0f);
    AddMode(x, 0.0f, hz, rng.Range(0.03f, 0.09f), rng.Range(0.03f, 0.1f) * size);
  }
  // Debris: later small hits of loose parts.
  const int debris = 4 * strength * strength;
  // Light hits drop nothing, medium ones 4 pieces and heavy ones 16. Each piece is a tick plus a
  // short ring, and one landing at 70% of the sound keeps only 0.3 of its level.
  for (int d = 0; d < debris; ++d) {
    const float at = rng.Range(0.06f, seconds * 0.7f);
    const float amp = rng.Range(0.05f, 0.25f) * (1.0f - at / seconds);
    AddNoiseBurst(x, rng, at, amp, 0.004f, Biquad::Bandpass(rng.Range(1500.0f, 4500.0f), 2.0f));
    AddMode(x, at, rng.Range(1200.0f, 5000.0f), amp * 0.5f, 0.02f);
  }
  // Peaks are 0.5, 0.7 and 0.9, so loudness follows strength even though each clip is normalised.
  return FinishOneShot(std::move(x), 0.0005f, 0.1f, 0.5f + 0.2f * static_cast<float>(strength));
}

Buffer Glass() {
  Rng rng(0x61A55ull);
  Buffer x = Silence(1.3f);
  AddNoiseBurst(x, rng, 0.0f, 0.9f, 0.006f, Biquad::Highpass(2500.0f, 0.7f));  // the crack
  AddThump(x, 0.0f, 300.0f, 150.0f, 0.2f, 0.02f);
  // Shards: many small bright pings, densest at first.
  for (int s = 0; s < 90; ++s) {
    // Squaring spreads the shards over about a second with half of them in the first quarter, and
    // later ones are quieter, down to 0.3 of their level.
    const float u = rng.Uniform();
    const float at = 0.005f + 1.0f * u * u;
    const float amp = rng.Range(0.05f, 0.3f) * (1.0f - 0.7f * u);
    const float hz = rng.Range(2800.0f, 9000.0f);
    AddMode(x, at, hz, amp, rng.Range(0.01f, 0.05f));
    // The second partial sits at a random ratio to the first, which sounds like glass rather than
    // a tuned note.
    AddMode(x, at, hz * rng.Range(1.4f, 2.3f), amp * 0.5f, rng.Range(0.008f, 0.03f));
  }
  return FinishOneShot(std::move(x), 0.0005f, 0.1f, 0.8f);
}

Buffer UiClick() {
  Rng rng(0xC11Cull);
  Buffer x = Silence(0.05f);
  AddMode(x, 0.0f, 1850.0f, 0.6f, 0.005f);
  AddMode(x, 0.0f, 3700.0f, 0.3f, 0.0025f);
  AddNoiseBurst(x, rng, 0.0f, 0.3f, 0.0015f, Biquad::Highpass(3000.0f, 0.7f));
  FadeEdges(x, 0.0003f, 0.01f);
  Normalize(x, 0.7f);
  return x;
}

Buffer Coin() {
  // A small bright coin: two bell-like partials a fifth apart with a quick shimmer.
  Buffer x = Silence(0.3f);
  AddMode(x, 0.0f, 1975.5f, 0.5f, 0.07f);
  AddMode(x, 0.0f, 2637.0f, 0.4f, 0.09f);
  AddMode(x, 0.0f, 5274.0f, 0.1f, 0.03f);
  // A second strike 45 ms later repeats the 2637 Hz partial and adds a higher one, which makes the
  // shimmer.
  AddMode(x, 0.045f, 2637.0f, 0.35f, 0.08f);
  AddMode(x, 0.045f, 3951.1f, 0.25f, 0.06f);
  // The longer modes would ring past 0.3 s and are cut at the buffer end, so the 50 ms fade is
  // what brings them to rest.
  FadeEdges(x, 0.001f, 0.05f);
  Normalize(x, 0.7f);
  return x;
}

// A beep with a soft square timbre (odd harmonics falling off) and clean edges.
Buffer Beep(float hz, float seconds, float releaseSeconds) {
  Buffer x = Silence(seconds);
  const float holdUntil = seconds - releaseSeconds;
  for (size_t i = 0; i < x.size(); ++i) {
    const float t = TimeOf(i);
    const float w = kTwoPi * hz * t;
    const float v = std::sin(w) + std::sin(3.0f * w) / 6.0f + std::sin(5.0f * w) / 15.0f;
    float envelope = std::min(1.0f, t / 0.004f);
    // The release spans five time constants, leaving e^-5, under 1%, for the short edge fade to
    // remove. For the 0.25 s beep with a 0.08 s release, the tone holds until 0.17 s.
    if (t > holdUntil) envelope *= std::exp(-(t - holdUntil) / (releaseSeconds / 5.0f));
    x[i] = envelope * v;
  }
  FadeEdges(x, 0.0f, 0.005f);
  Normalize(x, 0.7f);
  return x;
}

Buffer CountdownStart() {
  Buffer x = Beep(1760.0f, 0.9f, 0.6f);
  const Buffer low = Beep(880.0f, 0.9f, 0.6f);
  // The tone and the one an octave below have the same length, so the index fits both. Their sum
  // could reach 0.77, hence the new peak afterwards.
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.6f * x[i] + 0.5f * low[i];
  Normalize(x, 0.75f);
  return x;
}

// ---- music -------------------------------------------------------------------------

float NoteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

// Rounds off the jump of a naive saw or square over one sample on each side of the wrap, to reduce
// aliasing. `t` is the phase in [0, 1) and `dt` its step per sample; elsewhere the correction is
// 0. At t = 0 it is -1, which puts the saw at 0, the middle of its jump.
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// Music takes the first note of each chord as the root and indexes three notes, so a chord needs
// at least three. Roots must be 36 or higher for the bass folding to stay in its octave.
struct Song {
  float bpm;
  std::vector<std::vector<int>> chords;  // one per bar, midi notes of the triad
  bool driving;                          // four-on-the-floor and arpeggios (race) or laid back (menu)
  std::uint64_t seed;
};

// Adds one note; whatever rings past the end of the loop wraps to its start.
void AddNote(Buffer& loop, float start, float length, float hz, float amplitude, float cutoff, float attack,
             float detuneCents = 0.0f, bool square = false) {
  Biquad tone = Biquad::Lowpass(cutoff, 0.9f);
  const float release = 0.08f;
  const auto first = static_cast<size_t>(start * kRate);
  // Five release times, 0.4 s, are added after the held length, by when the note has faded below
  // 1%.
  const auto frames = static_cast<size_t>((length + release * 5.0f) * kRate);
  // Detune is in hundredths of a semitone: 7 cents raises the pitch by about 0.4%.
  const float f = hz * std::pow(2.0f, detuneCents / 1200.0f), dt = f / kRate;
  float phase = 0.0f;
  for (size_t n = 0; n < frames; ++n) {
    const float t = static_cast<float>(n) / kRate;
    float v = 2.0f * phase - 1.0f - PolyBlep(phase, dt);  // saw
    if (square) {
      // The square also jumps halfway through the cycle. Shifting the phase by half puts that
      // falling edge at the wrap point, so the same correction can be subtracted there.
      const float half = phase + 0.5f - std::floor(phase + 0.5f);
      v = (phase < 0.5f ? 1.0f : -1.0f) + PolyBlep(phase, dt) - PolyBlep(half, dt);
    }
    phase += dt;
    if (phase >= 1.0f) phase -= 1.0f;
    float envelope = std::min(1.0f, t / attack);
    if (t > length) envelope *= std::exp(-(t - length) / release);
    // The index wraps, so the release of the last bar sounds over the first one and the loop needs
    // no cross-fade.
    loop[(first + n) % loop.size()] += amplitude * envelope * tone.Process(v);
  }
}

void AddKick(Buffer& loop, float start) {
  // The hit is rendered alone first because AddThump stops at the end of its buffer, while the
  // copy below can wrap round the loop.
  Buffer hit = Silence(0.4f);
  AddThump(hit, 0.0f, 160.0f, 48.0f, 1.0f, 0.09f);
  for (size_t n = 0; n < hit.size(); ++n) loop[(static_cast<size_t>(start * kRate) + n) % loop.size()] += 0.9f * hit[n];
}

void AddSnare(Buffer& loop, Rng& rng, float start, float amplitude) {
  Buffer hit = Silence(0.3f);
  AddNoiseBurst(hit, rng, 0.0f, 0.9f, 0.05f, Biquad::Bandpass(1900.0f, 0.7f));
  AddMode(hit, 0.0f, 190.0f, 0.5f, 0.03f);
  for (size_t n = 0; n < hit.size(); ++n)
    loop[(static_cast<size_t>(start * kRate) + n) % loop.size()] += amplitude * hit[n];
}

void AddHat(Buffer& loop, Rng& rng, float start, float amplitude) {
  Buffer hit = Silence(0.08f);
  AddNoiseBurst(hit, rng, 0.0f, 1.0f, 0.012f, Biquad::Highpass(7000.0f, 0.7f));
  for (size_t n = 0; n < hit.size(); ++n)
    loop[(static_cast<size_t>(start * kRate) + n) % loop.size()] += amplitude * hit[n];
}

Buffer Music(const Song& song) {
  Rng rng(song.seed);
  const float beat = 60.0f / song.bpm;
  const int bars = static_cast<int>(song.chords.size());
  // Four beats to the bar: 4 bars at 120 bpm last 8 s, and at 96 bpm 10 s.
  Buffer loop(static_cast<size_t>(std::lround(beat * 4.0f * static_cast<float>(bars) * kRate)), 0.0f);
  for (int bar = 0; bar < bars; ++bar) {
    const float barStart = static_cast<float>(bar) * 4.0f * beat;
    const std::vector<int>& chord = song.chords[static_cast<size_t>(bar)];
    // Pad: the triad held for the bar, each note two slightly detuned saws.
    for (int note : chord) {
      // Two copies 7 cents below and above the note beat slowly against each other and thicken the
      // pad. The release of each chord runs on into the next bar.
      AddNote(loop, barStart, 4.0f * beat - 0.05f, NoteHz(note), 0.07f, 1400.0f, 0.15f, -7.0f);
      AddNote(loop, barStart, 4.0f * beat - 0.05f, NoteHz(note), 0.07f, 1400.0f, 0.15f, 7.0f);
    }
    // Bass on the root, in the octave from C2 up.
    const int root = 36 + (chord[0] - 36) % 12;
    // The root is folded into one octave: 57 becomes 36 + 21 % 12 = 45, and 48 becomes 36. The
    // driving song plays eighth notes and the other quarter notes.
    const int bassNotes = song.driving ? 8 : 4;
    for (int k = 0; k < bassNotes; ++k) {
      const float step = 4.0f * beat / static_cast<float>(bassNotes);
      // In the slower song the last bass note of the bar is a fifth above the root and leads into
      // the next chord.
      const int note = (!song.driving && k == 3) ? root + 7 : root;
      AddNote(loop, barStart + static_cast<float>(k) * step, step * 0.7f, NoteHz(note), 0.3f, 600.0f, 0.005f);
    }
    // Arpeggio (race) or a slow melody of chord tones (menu).
    if (song.driving) {
      for (int k = 0; k < 16; ++k) {
        // Runs up the triad one octave higher, then two, repeating every six notes and restarting
        // each bar. On a chord of 57, 60, 64, step 4 gives 60 + 24 = 84.
        const int note = chord[static_cast<size_t>(k % 3)] + 12 * (1 + (k / 3) % 2);
        AddNote(loop, barStart + static_cast<float>(k) * beat / 4.0f, beat / 4.0f * 0.6f, NoteHz(note), 0.05f, 3000.0f,
                0.003f, 0.0f, true);
      }
    } else {
      for (int k = 0; k < 4; ++k) {
        // Picks a chord tone at random, one octave up. The draws share the generator with the
        // drums, so changing the melody also changes the drum noise.
        const int note = chord[static_cast<size_t>(rng.Uniform() * 3.0f) % 3] + 12;
        AddNote(loop, barStart + static_cast<float>(k) * beat, beat * 0.8f, NoteHz(note), 0.07f, 2200.0f, 0.01f, 0.0f,
                true);
      }
    }
    // Drums.
    for (int b = 0; b < 4; ++b) {
      const float at = barStart + static_cast<float>(b) * beat;
      // Driving songs kick on all four beats, others on the first and third. The snare takes the
      // second and fourth in both, and the hats play eighths with the off-beat quieter.
      if (song.driving || b % 2 == 0) AddKick(loop, at);
      if (b % 2 == 1) AddSnare(loop, rng, at, song.driving ? 0.6f : 0.4f);
      for (int h = 0; h < 2; ++h) AddHat(loop, rng, at + static_cast<float>(h) * beat / 2.0f, h == 0 ? 0.25f : 0.15f);
    }
  }
  // Subtracting one constant shifts both ends of the loop alike, so the wrap stays smooth.
  float mean = 0.0f;
  for (float v : loop) mean += v;
  mean /= static_cast<float>(loop.size());
  for (float& v : loop) v -= mean;
  Normalize(loop, 0.85f);
  return loop;
}

}  // namespace

std::shared_ptr<engine::AudioClip> GenerateCrash(int strength) {
  static constexpr const char* kNames[] = {"CrashLight", "CrashMedium", "CrashHeavy"};
  // Clamped before it indexes the names and sizes the sound, so -1 gives the light crash and 5 the
  // heavy one.
  strength = std::clamp(strength, 0, 2);
  return ToClip(kNames[strength], Crash(strength, 0xC4A5Full + static_cast<std::uint64_t>(strength)));
}

std::vector<GeneratedSound> GenerateSoundSet() {
  std::vector<GeneratedSound> set;
  auto add = [&set](std::string name, const Buffer& x, bool loops) { set.push_back({name, ToClip(name, x), loops}); };
  for (int rpm : soundset::kEngineBands) {
    for (bool load : {true, false}) {
      auto clip = GenerateEngineLoop(rpm, load);
      set.push_back({clip->name(), clip, true});
    }
  }
  add("EngineIdle", EngineLoop(soundset::kEngineBands[0], 0.4f), true);
  add("EngineStart", EngineStart(), false);
  for (int i = 0; i < 3; ++i)
    add(fmt::format("GearShift{}", i + 1), GearShift(0x6EA2ull + static_cast<std::uint64_t>(i)), false);
  add("Skid", Skid(), true);
  add("Wind", Wind(), true);
  add("BrakeSqueal", BrakeSqueal(), true);
  add("Nitro", Nitro(), true);
  add("TurboWhistle", TurboWhistle(), true);
  for (int i = 0; i < 2; ++i)
    add(fmt::format("BlowOff{}", i + 1), BlowOff(0xB10ull + static_cast<std::uint64_t>(i)), false);
  add("Reversing", Reversing(), true);
  add("RollTarmac", Rolling(0x7A2Cull, 0.0f), true);
  add("RollGravel", Rolling(0x6A7Eull, 1.0f), true);
  for (int i = 0; i < 3; ++i)
    add(fmt::format("Backfire{}", i + 1), Backfire(0xBAC0ull + static_cast<std::uint64_t>(i)), false);
  for (int s = 0; s < 3; ++s) {
    auto clip = GenerateCrash(s);
    set.push_back({clip->name(), clip, false});
  }
  add("Glass", Glass(), false);
  add("UIClick", UiClick(), false);
  add("Coin", Coin(), false);
  add("CountdownBeep", Beep(880.0f, 0.25f, 0.08f), false);
  add("CountdownStart", CountdownStart(), false);
  // Three loops, each in its own tempo and key, so a shuffled playlist audibly changes:
  // A minor at 120 (Am F C G), F major at 96 (F C Dm Bb), D major at 140 (D A Bm G).
  add("MusicRace", Music({120.0f, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}, true, 0x3A5Eull}), true);
  add("MusicMenu", Music({96.0f, {{53, 57, 60}, {48, 52, 55}, {50, 53, 57}, {46, 50, 53}}, false, 0x3E7Aull}), true);
  add("MusicCruise", Music({140.0f, {{50, 54, 57}, {57, 61, 64}, {59, 62, 66}, {55, 59, 62}}, true, 0x3C5Dull}), true);
  return set;
}

}  // namespace game
