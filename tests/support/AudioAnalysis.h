/*
 * Measures float samples in the time domain and by frequency. Rms, Peak and Mean take a span as it
 * is, so an interleaved stereo mix goes through Channel first if one side is wanted. ToneLevel
 * probes a single frequency without a full transform. The other frequency measures share Spectrum,
 * which looks only at the start of the signal, so a sound that comes later does not count. Nothing
 * is kept between calls.
 */
#pragma once
// Small signal measurements for audio tests: level, peak and where the energy sits.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

namespace audiotest {

// The sum is kept in double so that long signals do not lose small samples; an empty span gives 0.
inline double Rms(std::span<const float> x) {
  double sum = 0.0;
  for (float v : x) sum += double(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

inline double Peak(std::span<const float> x) {
  double peak = 0.0;
  for (float v : x) peak = std::max(peak, double(std::fabs(v)));
  return peak;
}

inline double Mean(std::span<const float> x) {
  double sum = 0.0;
  for (float v : x) sum += v;
  return x.empty() ? 0.0 : sum / double(x.size());
}

// One channel of an interleaved stereo mix.
inline std::vector<float> Channel(std::span<const float> stereo, int channel) {
  std::vector<float> out;
  out.reserve(stereo.size() / 2);
  // Starts at the channel's own offset, 0 or 1, and takes every second sample.
  for (size_t i = size_t(channel); i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

// Amplitude of the component at `hz` (Goertzel over a Hann window), about 0.5 × the sine's peak.
inline double ToneLevel(std::span<const float> x, double hz, double sampleRate) {
  const double w = 2.0 * std::numbers::pi * hz / sampleRate;
  const double coeff = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
    // Dividing by the window's sum at the end makes the level independent of the signal's length.
    windowSum += hann;
    const double s = x[i] * hann + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  // Rounding can push a power near zero slightly below it, and the square root of that would be
  // NaN.
  return windowSum > 0.0 ? std::sqrt(std::max(power, 0.0)) / windowSum : 0.0;
}

// Magnitude spectrum of the first power-of-two block (Hann window); bin k is k·rate/size Hz.
inline std::vector<double> Spectrum(std::span<const float> x, size_t size) {
  size = std::min(size, x.size());
  // Finds the largest power of two that fits, as the transform below needs one: 3000 samples give
  // a block of 2048.
  size_t n = 1;
  while (n * 2 <= size) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
    a[i] = x[i] * hann;
  }
  // Puts the samples in bit-reversed order for the in-place transform. With n = 8, index 1 (001)
  // trades places with 4 (100); the test i < j makes each pair swap once, not back again.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins neighbouring half-blocks into blocks of 2, 4, 8 and so on up to n, with `w` turning by
  // one step per bin.
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
  // For real input the upper half mirrors the lower one, so only n/2 bins are returned.
  std::vector<double> mags(n / 2);
  for (size_t k = 0; k < n / 2; ++k) mags[k] = std::abs(a[k]);
  return mags;
}

// The frequency (Hz) of the strongest spectral bin between lo and hi.
inline double DominantFrequency(std::span<const float> x, double sampleRate, double lo = 20.0, double hi = 20000.0) {
  const std::vector<double> mags = Spectrum(x, 1 << 15);
  // Twice the bin count is the block size really used, so the spacing stays right for short
  // signals. A full block at 48000 Hz gives 48000 / 32768, about 1.46 Hz.
  const double binHz = sampleRate / double(mags.size() * 2);
  size_t best = 0;
  for (size_t k = 1; k < mags.size(); ++k) {
    const double f = double(k) * binHz;
    // A `best` of 0 means none found yet, which works because bin 0, the constant offset, is
    // skipped. With no bin in the range the result is 0 Hz.
    if (f >= lo && f <= hi && (best == 0 || mags[k] > mags[best])) best = k;
  }
  return double(best) * binHz;
}

// Energy-weighted mean frequency (Hz).
inline double SpectralCentroid(std::span<const float> x, double sampleRate) {
  const std::vector<double> mags = Spectrum(x, 1 << 14);
  const double binHz = sampleRate / double(mags.size() * 2);
  double weighted = 0.0, total = 0.0;
  for (size_t k = 1; k < mags.size(); ++k) {
    const double e = mags[k] * mags[k];
    weighted += e * double(k) * binHz;
    total += e;
  }
  // Silence has no energy to divide by and gives 0.
  return total > 0.0 ? weighted / total : 0.0;
}

// Share of the spectral energy at or above `hz`.
inline double EnergyAbove(std::span<const float> x, double sampleRate, double hz) {
  const std::vector<double> mags = Spectrum(x, 1 << 14);
  const double binHz = sampleRate / double(mags.size() * 2);
  double above = 0.0, total = 0.0;
  for (size_t k = 1; k < mags.size(); ++k) {
    const double e = mags[k] * mags[k];
    total += e;
    // A bin counts whole by its centre frequency, so the limit is only as fine as one bin.
    if (double(k) * binHz >= hz) above += e;
  }
  return total > 0.0 ? above / total : 0.0;
}

}  // namespace audiotest
