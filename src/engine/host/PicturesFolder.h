#pragma once
// The user's pictures folder, where saved photos go: $XDG_PICTURES_DIR when it is an
// absolute path, else ~/Pictures. Nothing is created here.
#include <filesystem>
#include <string>

namespace engine {

std::filesystem::path PicturesFolder();

// `folder`/`stem`.png, or `stem`_2.png, _3 … the first name not taken, so a picture never
// writes over another.
std::filesystem::path UnusedPictureName(const std::filesystem::path& folder, const std::string& stem);

}  // namespace engine
