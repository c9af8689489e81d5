#pragma once
// What the engine knows about a component type: its name, which per-step hooks it
// overrides (only those are dispatched), its hook order and how to make one.
#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;
class Entity;

enum HookBits : unsigned {
  kHookFrame = 1u << 0,
  kHookPhysicsStep = 1u << 1,
  kHookAfterFrame = 1u << 2,
};

struct ComponentType {
  std::string name;    // the type name scene files use
  unsigned hooks = 0;  // HookBits the type overrides
  int order = 0;       // lower runs first within a hook; ties run in creation order
  Component* (*create)(Entity&) = nullptr;
  // Game behaviour rather than an engine part (rigid body, collider, renderer, sound...):
  // what a replay or a ghost strips from a car.
  bool script = true;
  // Filled in by the data layer's registration: field loading, copying and dumping.
  void* reflection = nullptr;
  int id = -1;  // dense number of the type, for per-type lookup tables
};

namespace detail {
std::string ShortTypeName(const std::type_info& info);
int NextComponentTypeId();
bool IsEngineType(const std::type_info& info);
}  // namespace detail

// Registry of the component types that scene files may name.
class ComponentRegistry {
 public:
  // A second type under a name already taken is refused (false), as scene files could not
  // tell the two apart; the first keeps the name. Refusals() says what was refused, for the
  // program to tell at start-up (registration runs before any log is set up).
  static bool Register(ComponentType* type);
  static const std::vector<std::string>& Refusals();
  static const ComponentType* Find(std::string_view name);
  static const std::vector<ComponentType*>& All();
};

template <class T>
ComponentType& ComponentTypeOf();

}  // namespace engine
