#include "engine/render/Screenshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Log.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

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
  // Encoded in memory and written here, so a failed write (a full disk, a missing folder)
  // is seen: the encoder's own file writer does not check it.
  std::vector<uint8_t> png;
  const auto append = [](void* context, void* bytes, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* begin = static_cast<const uint8_t*>(bytes);
    out->insert(out->end(), begin, begin + size);
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, data, rowStride)) {
    core::Log::Error("Could not write screenshot " + path + ": the picture could not be encoded");
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  int error = file == nullptr ? errno : 0;
  if (file != nullptr) {
    if (std::fwrite(png.data(), 1, png.size(), file) != png.size()) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    // A cut-off picture would pass for the frame; leave none (never touching a device file).
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  }
  const std::string reason = std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
  core::Log::Error("Could not write screenshot " + path + ": " + reason);
  return false;
}

bool CaptureScreenshot(const std::string& path, int superSize) {
  Image image;
  if (!CaptureScreenshot(image, superSize)) return false;
  if (!WritePng(path, image)) return false;
  core::Log::Info("Screenshot saved: " + path);
  return true;
}

}  // namespace engine
