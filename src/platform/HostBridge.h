#pragma once
// The game's door to classes of the host platform (on a phone, the store SDKs' Java
// classes): a class is found by its full name and its static methods are called by name.
// A platform build registers the classes it can reach; on this desktop build none is, so
// a lookup finds nothing and the caller logs it and goes on. Tests register their own.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class HostClass {
 public:
  virtual ~HostClass() = default;
  // Calls a static method; throws std::runtime_error when the host call fails.
  virtual void CallStatic(std::string_view method, const std::vector<std::string>& args) = 0;
};

class HostBridge {
 public:
  HostBridge() = delete;

  // The class of that name, or null when the host has none.
  static std::shared_ptr<HostClass> FindClass(std::string_view name);
  // Makes a class reachable (null removes it).
  static void Register(const std::string& name, std::shared_ptr<HostClass> host);
  // The name of the host's activity passed to the SDKs ("" when there is none).
  static std::string CurrentActivity();
  static void SetCurrentActivity(std::string activity);

 private:
  static std::map<std::string, std::shared_ptr<HostClass>, std::less<>>& Classes();
};

}  // namespace game
