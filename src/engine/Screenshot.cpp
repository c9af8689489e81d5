/*
 * Renders the current scene at a chosen multiple of the device size and reads it back as RGBA,
 * optionally saving it as a PNG. The path version of CaptureScreenshot runs the image version,
 * then WritePng, and stops at the first step that fails. Success is logged only once the file is
 * written.
 */
#include "engine/Screenshot.h"

#include <algorithm>

#include "core/Log.h"
#include "engine/GraphicsDevice.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

// Coordinates outside the image give a shared transparent black pixel, so callers can sample past
// the edges. Row 0 is the bottom row.
const uint8_t* Image::At(int x, int y) const {
  static const uint8_t kNone[4] = {0, 0, 0, 0};
  if (x < 0 || y < 0 || x >= width || y >= height) return kNone;
  return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
}

bool CaptureScreenshot(Image& out, int superSize) {
  Scene* scene = Scene::Current();
  GraphicsDevice* device = ActiveGraphics();
  if (scene == nullptr || device == nullptr || !device->drawsPixels()) {
    core::Log::Warning("Screenshot skipped: nothing is drawn without a graphics device");
    return false;
  }
  Renderer& renderer = scene->GetOrAddSystem<Renderer>();
  // Values outside 1 to 8 are pulled into range; at 2, a 1920 x 1080 device renders 3840 x 2160.
  const int s = std::clamp(superSize, 1, 8);
  if (!renderer.RenderAt(device->width() * s, device->height() * s)) return false;
  return renderer.device()->ReadPixels(out.rgba, out.width, out.height);
}

bool WritePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  const int stride = image.width * 4;
  // Our rows run bottom-up; PNG rows top-down: write from the last row with a negative stride.

  std::vector<uint8_t> opaque;
  const uint8_t* data = nullptr;
  int rowStride = 0;
  // The alpha of a rendered frame is blending leftovers; a screenshot is opaque.
  opaque.resize(image.rgba.size());
  for (int y = 0; y < image.height; ++y) {
    // This copy does the flip, so the stride given to the writer stays positive. In a three-row
    // image, output row 0 reads source row 2.
    const uint8_t* src = image.rgba.data() + static_cast<size_t>(stride) * static_cast<size_t>(image.height - 1 - y);
    uint8_t* dst = opaque.data() + static_cast<size_t>(stride) * static_cast<size_t>(y);
    for (int x = 0; x < image.width; ++x) {
      dst[x * 4] = src[x * 4];
      dst[x * 4 + 1] = src[x * 4 + 1];
      dst[x * 4 + 2] = src[x * 4 + 2];
      dst[x * 4 + 3] = 255;
    }
  }
  data = opaque.data();
  rowStride = stride;
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, data, rowStride)) {
    core::Log::Error("Could not write screenshot " + path);
    return false;
  }
  return true;
}

bool CaptureScreenshot(const std::string& path, int superSize) {
  Image image;
  if (!CaptureScreenshot(image, superSize)) return false;
  if (!WritePng(path, image)) return false;
  core::Log::Info("Screenshot saved: " + path);
  return true;
}

}  // namespace engine
