/*
 * Derives names and ids for component types and keeps the process-wide list that maps a name to
 * its type. ComponentTypeOf draws on the helpers when it first builds a type's description;
 * Register then decides whether that description can be found by name.
 */
#include "engine/scene/ComponentType.h"

#include <algorithm>
#include <memory>

namespace engine {
namespace detail {

int NextComponentTypeId() {
  static int next = 0;
  return next++;
}

std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : info.name();
  const size_t colon = name.rfind("::");
  // Keeps what follows the last "::", so "engine::Transform" becomes "Transform".
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// A name that cannot be demangled counts as not an engine type, which leaves the type marked as
// script.
bool IsEngineType(const std::type_info& info) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled && std::string_view(demangled.get()).starts_with("engine::");
}

}  // namespace detail

namespace {
// Built on first call, so registration during static initialization finds a ready list whatever
// the order of the source files.
std::vector<ComponentType*>& Types() {
  static std::vector<ComponentType*> types;
  return types;
}

std::vector<std::string>& RefusalList() {
  static std::vector<std::string> refusals;
  return refusals;
}
}  // namespace

bool ComponentRegistry::Register(ComponentType* type) {
  auto& types = Types();
  // Checked before the name, since a type registered twice would otherwise be refused as its own
  // duplicate.
  if (std::find(types.begin(), types.end(), type) != types.end()) return true;
  if (Find(type->name) != nullptr) {
    RefusalList().push_back("Two component types are named \"" + type->name + "\"; the second is refused");
    return false;
  }
  types.push_back(type);
  return true;
}

const std::vector<std::string>& ComponentRegistry::Refusals() { return RefusalList(); }

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  for (const ComponentType* t : Types()) {
    if (t->name == name) return t;
  }
  return nullptr;
}

const std::vector<ComponentType*>& ComponentRegistry::All() { return Types(); }

}  // namespace engine
