# Every third-party library comes from a Debian package; tools/install-deps.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenAL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(pugixml REQUIRED)
find_package(CLI11 REQUIRED)
# Bullet's own CMake config is broken on Debian 12; its pkg-config file is right.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)

add_library(varokett_deps INTERFACE)
target_link_libraries(varokett_deps INTERFACE
  glm::glm SDL2::SDL2 OpenAL::OpenAL SQLite::SQLite3 Freetype::Freetype CURL::libcurl
  fmt::fmt nlohmann_json::nlohmann_json pugixml::pugixml CLI11::CLI11
  PkgConfig::BULLET PkgConfig::EPOXY PkgConfig::EGL Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(varokett_deps SYSTEM INTERFACE /usr/include/stb)
target_compile_definitions(varokett_deps INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
