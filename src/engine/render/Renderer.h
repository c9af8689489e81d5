#pragma once
// The scene's renderer: each frame (after OnAfterFrame) it collects the enabled cameras,
// lights, mesh renderers, skinned renderers and particle emitters, then asks the graphics
// device to draw them, cameras in depth order, with the UI overlay on top.
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/scene/SceneSystem.h"

namespace engine {

class Scene;
class Camera;
class Light;
class MeshRenderer;
class SkinnedMeshRenderer;
class ParticleEmitter;

// A system that draws a screen-space overlay (the UI) after the cameras.
class OverlaySource {
 public:
  virtual ~OverlaySource() = default;
  // Appends draw items in pixels of a width×height screen, in drawing order.
  virtual void AppendOverlay(std::vector<DrawItem>& out, int width, int height) = 0;
};

// Scene-wide look: fog, sky and ambient light.
struct RenderSettings {
  bool fog = false;
  Color fogColor{0.6f, 0.65f, 0.7f, 1.0f};
  float fogStart = 50.0f;                     // distance where fog begins (m); typical 30–100
  float fogEnd = 400.0f;                      // distance of full fog (m); typical 300–1000
  Color skyColor{0.45f, 0.62f, 0.85f, 1.0f};  // what cameras clearing to the sky show
  Color ambientLight{0.3f, 0.3f, 0.33f, 1.0f};
  float shadowDistance = 60.0f;  // shadows are drawn this far from the camera (m)

  template <class V>
  void Visit(V& v) {
    v("fog", fog);
    v("fogColor", fogColor);
    v("fogStart", fogStart);
    v("fogEnd", fogEnd);
    v("skyColor", skyColor);
    v("ambientLight", ambientLight);
    v("shadowDistance", shadowDistance);
  }
};

class Renderer final : public SceneSystem {
 public:
  explicit Renderer(Scene& scene);
  int order() const override { return 100; }
  void Render() override;

  // Draws the current frame at a given size into the device (screen capture); returns
  // false on a device that draws nothing.
  bool RenderAt(int width, int height);

  RenderSettings settings;
  // Off: scene frames build nothing and draw nothing; only RenderAt draws (a headless run
  // that saves one screenshot, or none at all, has no other use for a frame's picture).
  bool drawEveryFrame = true;
  // Off: every mesh draws in full however far it is (for comparing pictures).
  bool useDetailLevels = true;
  // The device to draw with; the active one when not set.
  void SetDevice(GraphicsDevice* device) { device_ = device; }
  GraphicsDevice* device() const;
  const DrawStats& lastStats() const { return stats_; }

  // Registration by the components (on enable / disable).
  void Add(Camera* c) { cameras_.push_back(c); }
  void Remove(Camera* c) { std::erase(cameras_, c); }
  void Add(Light* l) { lights_.push_back(l); }
  void Remove(Light* l) { std::erase(lights_, l); }
  void Add(MeshRenderer* r) { meshes_.push_back(r); }
  void Remove(MeshRenderer* r) { std::erase(meshes_, r); }
  void Add(SkinnedMeshRenderer* r) { skinned_.push_back(r); }
  void Remove(SkinnedMeshRenderer* r) { std::erase(skinned_, r); }
  void Add(ParticleEmitter* p) { particles_.push_back(p); }
  void Remove(ParticleEmitter* p) { std::erase(particles_, p); }
  const std::vector<Camera*>& cameras() const { return cameras_; }

 private:
  void BuildFrame(int width, int height);
  void BuildPass(const Camera& camera, CameraPass& pass, int width, int height);
  void BuildShadows(const Camera& camera);

  Scene& scene_;
  GraphicsDevice* device_ = nullptr;
  FrameData frame_;
  DrawStats stats_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<MeshRenderer*> meshes_;
  std::vector<SkinnedMeshRenderer*> skinned_;
  std::vector<ParticleEmitter*> particles_;
};

}  // namespace engine
