#pragma once
// Smooth 2D noise for weaving and jitter that must look organic but repeat exactly.

namespace core {

// 2D Perlin noise, smooth in x and y, in [0, 1] (0.5 at whole-number points). The same
// inputs give the same value on every machine and every run.
float PerlinNoise(float x, float y);

}  // namespace core
