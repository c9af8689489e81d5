/*
 * Works out where a saved picture goes, from the environment or the user database, and picks a
 * file name by checking the disk.
 */
#include "engine/host/PicturesFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace engine {

std::filesystem::path PicturesFolder() {
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    return xdg;
  }
  std::filesystem::path home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  // Without a home the result is relative to the working directory.
  return home.empty() ? std::filesystem::path("Pictures") : home / "Pictures";
}

std::filesystem::path UnusedPictureName(const std::filesystem::path& folder, const std::string& stem) {
  std::error_code ec;
  std::filesystem::path candidate = folder / (stem + ".png");
  // When Car.png and Car_2.png exist, the result is Car_3.png.
  for (int n = 2; std::filesystem::exists(candidate, ec); ++n) {
    candidate = folder / (stem + "_" + std::to_string(n) + ".png");
  }
  return candidate;
}

}  // namespace engine
