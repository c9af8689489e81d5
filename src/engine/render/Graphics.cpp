// Device registry, the null backend, quality levels and the screen size.
#include <algorithm>
#include <cstdlib>

#include "core/Log.h"
#include "engine/render/GpuHandle.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Mesh.h"
#include "engine/render/Screen.h"

namespace engine {

namespace detail {
// CreateGraphics reads a null return from either factory as failure and puts the error text in its
// log warning before falling back.
std::unique_ptr<GraphicsDevice> CreateOffscreenGL(const GraphicsSettings& settings, std::string& error);
std::unique_ptr<GraphicsDevice> CreateWindowGL(const GraphicsSettings& settings, std::string& error);
bool ProbeDisplay();
}  // namespace detail

namespace {

// Never destroyed: meshes and textures held by other statics release through it at exit.
std::vector<GraphicsDevice*>& LiveDevices() {
  static auto* devices = new std::vector<GraphicsDevice*>();
  return *devices;
}

// Counting starts at 1, which leaves 0 free to mean "not uploaded" in a GpuHandle. Numbers aren't
// reused, so a handle left over from a destroyed device can't match a newer one.
int NextSerial() {
  static int serial = 0;
  return ++serial;
}

// Null means the device with that serial has been destroyed, which the release functions take as
// nothing left to free.
GraphicsDevice* DeviceBySerial(int serial) {
  for (GraphicsDevice* d : LiveDevices()) {
    if (d->serial() == serial) return d;
  }
  return nullptr;
}

// Draws nothing; keeps the same counts a GPU device would so headless runs and benchmarks
// see what a frame would cost in draw calls.
class NullDevice final : public GraphicsDevice {
 public:
  NullDevice(int w, int h) : GraphicsDevice(w, h) {}
  GraphicsBackend backend() const override { return GraphicsBackend::Null; }
  void Render(const FrameData& frame) override {
    // Counts are per frame, so the previous frame's totals must go before anything is added.
    stats_ = {};
    for (const auto& pass : frame.passes) {
      for (const auto* list : {&pass.opaque, &pass.transparent}) {
        for (const DrawItem& item : *list) {
          // Counted even when the item has no mesh or its submesh is out of range; only the
          // triangle count needs a valid submesh.
          ++stats_.drawCalls;
          if (item.mesh && item.subMesh >= 0 && item.subMesh < item.mesh->subMeshCount()) {
            // Three indices make a triangle, so a submesh drawing 36 indices adds 12.
            stats_.triangles += item.mesh->drawIndexCount(item.subMesh) / 3;
          }
        }
      }
    }
    // With shadows off this stays at the 0 set by the reset above. Shadow draws are kept out of
    // drawCalls, whereas UI draws are added to it: 10 scene items and 3 UI entries give drawCalls
    // 13 and uiDrawCalls 3.
    if (frame.shadows) stats_.shadowDrawCalls = static_cast<int>(frame.shadowCasters.size());
    stats_.uiDrawCalls = static_cast<int>(frame.ui.size());
    stats_.drawCalls += stats_.uiDrawCalls;
  }
  bool ReadPixels(std::vector<uint8_t>&, int& w, int& h) override {
    w = h = 0;
    return false;
  }
};

}  // namespace

const char* BackendName(GraphicsBackend kind) {
  switch (kind) {
    case GraphicsBackend::Null: return "null";
    case GraphicsBackend::Offscreen: return "offscreen";
    case GraphicsBackend::Window: return "window";
  }
  return "?";
}

void FrameData::Clear() {
  lights.clear();
  shadowCasters.clear();
  // Passes stay (the renderer resizes them) so their lists keep capacity across frames.
  for (auto& p : passes) {
    p.opaque.clear();
    p.transparent.clear();
  }
  ui.clear();
  shadows = false;
  sceneKey = 0;
  frameKey = 0;
}

// Sizes are clamped to at least 1, so 0 by -5 becomes 1 by 1. Registering at the back of the list
// makes the newest device the active one.
GraphicsDevice::GraphicsDevice(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), serial_(NextSerial()) {
  LiveDevices().push_back(this);
}

// Once unregistered, the device's serial no longer resolves. If it was the active device, the
// newest of those remaining takes over.
GraphicsDevice::~GraphicsDevice() { std::erase(LiveDevices(), this); }

void GraphicsDevice::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

GraphicsDevice* ActiveGraphics() { return LiveDevices().empty() ? nullptr : LiveDevices().back(); }

bool DisplayAvailable() { return detail::ProbeDisplay(); }

// Tries window, then offscreen, then the null device, so the caller gets a device even when OpenGL
// can't start. The result's backend() may therefore differ from the kind requested.
std::unique_ptr<GraphicsDevice> CreateGraphics(GraphicsBackend kind, const GraphicsSettings& settings) {
  std::string error;
  if (kind == GraphicsBackend::Window) {
    if (auto device = detail::CreateWindowGL(settings, error)) return device;
    core::Log::Warning("No window (" + error + "); drawing offscreen");
    // Changing kind lets the next block run, so a failed window still gets an offscreen attempt
    // with the same settings.
    kind = GraphicsBackend::Offscreen;
  }
  if (kind == GraphicsBackend::Offscreen) {
    if (auto device = detail::CreateOffscreenGL(settings, error)) return device;
    core::Log::Warning("No offscreen OpenGL (" + error + "); running headless");
  }
  return std::make_unique<NullDevice>(settings.width, settings.height);
}

std::unique_ptr<GraphicsDevice> CreateGraphics(GraphicsBackend kind, int width, int height) {
  GraphicsSettings s;
  s.width = width;
  s.height = height;
  return CreateGraphics(kind, s);
}

namespace detail {
void ReleaseGpuMesh(GpuHandle& handle) {
  if (handle.device == 0) return;
  if (GraphicsDevice* d = DeviceBySerial(handle.device)) d->ReleaseMesh(handle.slot);
  // Reset even when the device is gone, so a second release of the same handle returns at the zero
  // check.
  handle = {};
}
void ReleaseGpuTexture(GpuHandle& handle) {
  if (handle.device == 0) return;
  if (GraphicsDevice* d = DeviceBySerial(handle.device)) d->ReleaseTexture(handle.slot);
  handle = {};
}
}  // namespace detail

// ---- quality ----------------------------------------------------------------

namespace {
// Starts at 1, which is "Medium" in Levels(). Current() indexes with this value unchecked, so
// every write has to keep it in range, as both SetLevel overloads do.
int& QualityIndex() {
  static int index = 1;
  return index;
}
}  // namespace

const std::vector<QualityLevel>& Quality::Levels() {
  static const std::vector<QualityLevel> levels = {
      {"Low", false, 0, 0.75f, 1},
      {"Medium", true, 1024, 1.0f, 1},
      {"High", true, 2048, 1.0f, 4},
  };
  return levels;
}

std::vector<std::string> Quality::Names() {
  std::vector<std::string> names;
  for (const auto& l : Levels()) names.push_back(l.name);
  return names;
}

int Quality::LevelIndex() { return QualityIndex(); }
const QualityLevel& Quality::Current() { return Levels()[static_cast<size_t>(QualityIndex())]; }
// Out-of-range requests land on the nearest end: with three levels, 7 becomes 2 and -1 becomes 0.
void Quality::SetLevel(int index) { QualityIndex() = std::clamp(index, 0, static_cast<int>(Levels().size()) - 1); }
// The match is exact, including case: "high" doesn't find "High", and a miss returns false with
// the current level unchanged.
bool Quality::SetLevel(std::string_view name) {
  for (size_t i = 0; i < Levels().size(); ++i) {
    if (Levels()[i].name == name) {
      QualityIndex() = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// ---- screen -----------------------------------------------------------------

int Screen::Width() { return ActiveGraphics() ? ActiveGraphics()->width() : 1280; }
// Without a device, width and height fall back to 1280 by 720, so layout code still gets a usable
// size.
int Screen::Height() { return ActiveGraphics() ? ActiveGraphics()->height() : 720; }
float Screen::PixelsPerPoint() { return ActiveGraphics() ? ActiveGraphics()->pixelsPerPoint() : 1.0f; }
bool Screen::Fullscreen() { return ActiveGraphics() && ActiveGraphics()->fullscreen(); }
// Without an active device the request is dropped, not remembered for a device created later.
void Screen::SetFullscreen(bool on) {
  if (ActiveGraphics()) ActiveGraphics()->SetFullscreen(on);
}

}  // namespace engine
