/*
 * Keeps one table of host classes by name and one activity name for the whole process. Both are
 * function-local statics, so they exist from the first call, even one made during static
 * initialisation.
 */
#include "platform/HostBridge.h"

namespace game {

namespace {
std::string& Activity() {
  static std::string activity;
  return activity;
}
}  // namespace

std::map<std::string, std::shared_ptr<HostClass>, std::less<>>& HostBridge::Classes() {
  static std::map<std::string, std::shared_ptr<HostClass>, std::less<>> classes;
  return classes;
}

std::shared_ptr<HostClass> HostBridge::FindClass(std::string_view name) {
  auto it = Classes().find(name);
  // The shared pointer keeps the class alive for the caller even if it is removed later.
  return it == Classes().end() ? nullptr : it->second;
}

// A second class under the same name replaces the first.
void HostBridge::Register(const std::string& name, std::shared_ptr<HostClass> host) {
  if (host) {
    Classes()[name] = std::move(host);
  } else {
    Classes().erase(name);
  }
}

std::string HostBridge::CurrentActivity() { return Activity(); }
void HostBridge::SetCurrentActivity(std::string activity) { Activity() = std::move(activity); }

}  // namespace game
