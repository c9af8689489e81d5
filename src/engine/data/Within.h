#pragma once
// The sound range of a field read from a file, declared with the field in its Visit list:
//   v("trees", trees, engine::Within{0, 2000});
// Reflection.h reads it; headers that only declare fields need no more than this.
#include <string>

namespace engine {

// The values a field may take from a file: a number's value, each component of a vector,
// or the number of items of an array. Both ends are included; NaN is never within.
struct Within {
  double min;
  double max;

  constexpr bool Contains(double value) const { return value >= min && value <= max; }
  std::string Text() const;  // "0..1000"
};

}  // namespace engine
