#pragma once
// Screen capture: draws the current scene's frame at superSize × the screen size and
// writes it as a PNG. Fails (false, with a log line) on a device that draws nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows bottom-up
  // 8-bit channels of pixel (x, y), origin lower left; zeros outside.
  const uint8_t* At(int x, int y) const;
};

// Renders the current scene at superSize × the screen size into an image.
bool CaptureScreenshot(Image& out, int superSize = 1);
bool CaptureScreenshot(const std::string& path, int superSize = 1);
// Writes an image as PNG (top row first in the file).
bool WritePng(const std::string& path, const Image& image);

}  // namespace engine
