#pragma once
// Field reflection. Every component and data asset declares its fields once:
//
//   template <class V> void Visit(V& v) {
//     v("mass", mass);        // each tuning field by its code name
//     v("wheels", wheels);    // arrays, nested records (with their own Visit), enums,
//   }                         // vectors, colours, curves, Ref<> handles, asset paths
//
// and registers in its .cpp with VAROKETT_COMPONENT(Type); so scene files can name it.
#include "engine/Entity.h"

namespace engine {

template <class T>
bool RegisterComponentType() {
  ComponentType& type = ComponentTypeOf<T>();
  ComponentRegistry::Register(&type);
  return true;
}

}  // namespace engine

#define VAROKETT_CONCAT_INNER(a, b) a##b
#define VAROKETT_CONCAT(a, b) VAROKETT_CONCAT_INNER(a, b)
#define VAROKETT_COMPONENT(T) \
  [[maybe_unused]] static const bool VAROKETT_CONCAT(varokett_registered_, __LINE__) = ::engine::RegisterComponentType<T>()
