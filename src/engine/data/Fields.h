#pragma once
// What a header needs to declare reflected fields, without the JSON machinery behind them.
// A record lists its fields once:
//
//   template <class V> void Visit(V& v) {
//     v("mass", mass);        // each tuning field by its code name
//     v("wheels", wheels);    // arrays, nested records (with their own Visit), enums,
//   }                         // vectors, colours, curves, Ref<> handles, asset paths
//
// A number, vector or array may carry its sound range with it: v("trees", trees,
// Within{0, 1000}). A value outside is refused with "<file>: <place>: <problem>" and the
// field keeps what it had; for an array the range bounds how many items it may have.
//
// Enums read and write by name once named at global scope:
//   VAROKETT_ENUM_NAMES(Type, {Type::A, "A"}, {Type::B, "B"});
// A component registers in its .cpp with VAROKETT_COMPONENT(Type); so scene files can name
// it; that .cpp includes Reflection.h, which reads, writes and copies the listed fields.
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// Where a load is; a record's own `void Check(ReadContext&)` refuses through it.
class ReadContext;

// ---- ranges ----------------------------------------------------------------------

// The values a field may take from a file: a number's value, each component of a vector,
// or the number of items of an array. Both ends are included; NaN is never within.
struct Within {
  double min;
  double max;

  constexpr bool Contains(double value) const { return value >= min && value <= max; }
  std::string Text() const;  // "0..1000"
};

// ---- enum names ------------------------------------------------------------------

template <class E>
struct EnumEntry {
  E value;
  std::string_view name;
};

// Specialise at global scope with VAROKETT_ENUM_NAMES(Type, {Type::A, "A"}, ...).
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::entries;
};

// The value's name, or empty when it has none.
template <class E>
std::string_view EnumName(E value) {
  if constexpr (NamedEnum<E>) {
    for (const auto& entry : EnumNames<E>::entries) {
      if (entry.value == value) return entry.name;
    }
  }
  return {};
}

template <class E>
bool EnumFromName(std::string_view name, E& out) {
  if constexpr (NamedEnum<E>) {
    for (const auto& entry : EnumNames<E>::entries) {
      if (entry.name == name) {
        out = entry.value;
        return true;
      }
    }
  }
  return false;
}

}  // namespace engine

// Registers a component type for scene files (in its .cpp, which includes Reflection.h).
#define VAROKETT_CONCAT_INNER(a, b) a##b
#define VAROKETT_CONCAT(a, b) VAROKETT_CONCAT_INNER(a, b)
#define VAROKETT_COMPONENT(T)                                                          \
  [[maybe_unused]] static const bool VAROKETT_CONCAT(varokett_registered_, __LINE__) = \
      ::engine::RegisterComponentType<T>()
// Names an enum's values for files and dumps. Use at global scope.
#define VAROKETT_ENUM_NAMES(E, ...)                                    \
  template <>                                                          \
  struct engine::EnumNames<E> {                                        \
    static constexpr ::engine::EnumEntry<E> entries[] = {__VA_ARGS__}; \
  }
