#pragma once
// The GPU behind the renderer. Three backends: Null (draws nothing; headless runs),
// Offscreen (OpenGL 3.3 core on Mesa through EGL with no display; tests, screenshots),
// Window (an SDL2 window with an OpenGL 3.3 core context). The renderer fills a
// FrameData each frame and hands it to the device; only the device touches GL.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Quality.h"

namespace engine {

class Mesh;
class Material;

enum class GraphicsBackend { Null, Offscreen, Window };
const char* BackendName(GraphicsBackend kind);

struct GraphicsSettings {
  int width = 1280;  // window or image size (pixels); typical 1280×720
  int height = 720;
  std::string title = "Varokett";
  bool fullscreen = false;
  bool vsync = true;
  bool resizable = true;
  bool highDpi = true;  // render at the display's full pixel density
};

// Whether a real window can be opened here (a display server is reachable).
bool DisplayAvailable();

struct LightData {
  bool directional = true;
  core::Vec3 direction{0, -1, 0};  // the way the light travels (directional)
  core::Vec3 position{0.0f};       // point lights
  Color color;                     // colour × intensity
  float range = 10.0f;             // point light reach (m)
};

struct FogData {
  bool enabled = false;
  Color color = Color::Gray();
  float start = 0.0f;  // distance where fog begins (m)
  float end = 300.0f;  // distance where fog is total (m)
};

struct DrawItem {
  const Mesh* mesh = nullptr;
  int subMesh = 0;  // -1 draws every submesh in one call (shadow casters)
  const Material* material = nullptr;
  core::Mat4 model{1.0f};
  const core::Mat4* bones = nullptr;  // skinning matrices (bone world × bind pose), or null
  int boneCount = 0;
  bool receiveShadows = true;
  float depth = 0.0f;   // view distance, for back-to-front sorting of see-through items
  float radius = 0.0f;  // bounding radius round that distance, for near-to-far sorting of opaque items
  int detail = -1;      // the mesh's detail level to draw, -1 = the full mesh
};

struct CameraPass {
  core::Mat4 view{1.0f};
  core::Mat4 projection{1.0f};
  core::Vec3 eye{0.0f};
  float viewport[4] = {0, 0, 1, 1};  // normalised x, y, width, height (origin lower left)
  bool clearColor = true;
  bool clearDepth = true;
  Color background = Color::Black();
  std::vector<DrawItem> opaque;       // sorted by the device
  std::vector<DrawItem> transparent;  // drawn back to front in the given order
};

struct FrameData {
  int width = 0;  // final image size (pixels)
  int height = 0;
  QualityLevel quality;
  Color ambient{0.25f, 0.25f, 0.28f, 1.0f};
  FogData fog;
  std::vector<LightData> lights;  // the first directional light casts the shadow
  bool shadows = false;
  core::Mat4 shadowViewProjection{1.0f};
  std::vector<DrawItem> shadowCasters;
  std::vector<CameraPass> passes;  // in drawing order
  std::vector<DrawItem> ui;        // screen-space overlay in pixels, drawn in order, full resolution
  // A digest of everything drawn before the UI: a frame with the same key as the last one
  // shows the same 3D image, which the device may keep instead of drawing it again. 0 means
  // unknown (always draw).
  std::uint64_t sceneKey = 0;
  // The same over the scene key and the UI: a frame with the same key as the last one shows
  // the very same image, which the device keeps and does not show again. 0: always draw.
  std::uint64_t frameKey = 0;
  void Clear();
};

struct DrawStats {
  int drawCalls = 0;        // colour passes and UI
  int shadowDrawCalls = 0;  // shadow map pass
  int uiDrawCalls = 0;
  long long triangles = 0;
  size_t uploadedBytes = 0;
  bool sceneReused = false;  // the 3D image was kept from the last frame; only the UI was drawn
  bool frameReused = false;  // nothing changed: the whole image was kept, nothing drawn or shown anew
};

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  virtual GraphicsBackend backend() const = 0;
  bool drawsPixels() const { return backend() != GraphicsBackend::Null; }
  int serial() const { return serial_; }

  // Size of the final image in pixels (a window's drawable size, high-DPI included).
  int width() const { return width_; }
  int height() const { return height_; }
  // Offscreen and null devices take any size; a window is resized by its user.
  virtual void Resize(int width, int height);
  virtual void SetFullscreen(bool /*on*/) {}
  virtual bool fullscreen() const { return false; }
  virtual void SetVsync(bool /*on*/) {}
  // Window points to pixels (1 without high-DPI).
  virtual float pixelsPerPoint() const { return 1.0f; }

  // Draws one frame into the device's image.
  virtual void Render(const FrameData& frame) = 0;
  // Reads the last rendered image, rows bottom-up, RGBA8. False when the device has none.
  virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
  // Shows the image (window swap); nothing offscreen.
  virtual void Present() {}
  // Waits until the GPU has finished every command given so far (benchmarks).
  virtual void Finish() {}
  // Window events arrive here from the input pump (resize, close).
  virtual void OnWindowResized() {}

  const DrawStats& stats() const { return stats_; }

  // GPU resources are released when their mesh or texture dies.
  virtual void ReleaseMesh(unsigned /*slot*/) {}
  virtual void ReleaseTexture(unsigned /*slot*/) {}

 protected:
  GraphicsDevice(int width, int height);
  int width_;
  int height_;
  DrawStats stats_;

 private:
  int serial_;
};

// Creates a device; when the kind cannot start here (no display, no EGL) it logs why and
// falls back Window → Offscreen → Null, so check backend() when it matters.
std::unique_ptr<GraphicsDevice> CreateGraphics(GraphicsBackend kind, const GraphicsSettings& settings);
std::unique_ptr<GraphicsDevice> CreateGraphics(GraphicsBackend kind, int width, int height);

// The most recently created device that is still alive, or null. The renderer draws with it.
GraphicsDevice* ActiveGraphics();

}  // namespace engine
