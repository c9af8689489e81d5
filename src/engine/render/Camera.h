#pragma once
// A camera draws the scene from its entity's placement (looking along its forward axis)
// into a part of the screen. Cameras draw in `depth` order, lowest first.
// Screen points are pixels with the origin at the lower left; z is the distance in
// metres in front of the camera.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"

namespace engine {

struct Ray {
  core::Vec3 origin{0.0f};
  core::Vec3 direction{0, 0, 1};  // unit length
  core::Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClear { Sky, SolidColor, DepthOnly, Nothing };

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical view angle (degrees); typical 60
  float nearClip = 0.3f;      // nearest drawn distance (m); typical 0.3
  float farClip = 1000.0f;    // farthest drawn distance (m); typical 1000
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height when orthographic (m)
  float depth = 0.0f;             // drawing order among cameras; higher draws later, on top
  core::Vec4 rect{0, 0, 1, 1};    // viewport: normalised x, y, width, height
  CameraClear clearFlags = CameraClear::Sky;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};  // clear colour for SolidColor
  unsigned cullingMask = 0xFFFFFFFFu;               // layers this camera draws

  template <class V>
  void Visit(V& v) {
    v("fieldOfView", fieldOfView);
    v("nearClip", nearClip);
    v("farClip", farClip);
    v("orthographic", orthographic);
    v("orthographicSize", orthographicSize);
    v("depth", depth);
    v("rect", rect);
    v("clearFlags", clearFlags);
    v("backgroundColor", backgroundColor);
    v("cullingMask", cullingMask);
  }

  // The first enabled camera tagged "MainCamera", else the first enabled camera.
  static Camera* Main();

  // Viewport in pixels of a screen of the given size (defaults to the current screen).
  core::Vec4 PixelRect() const;
  float aspect() const;
  core::Mat4 ViewMatrix() const;
  core::Mat4 ProjectionMatrix() const;
  core::Mat4 ProjectionMatrix(float aspect) const;

  core::Vec3 WorldToScreenPoint(core::Vec3 world) const;
  // z of `screen` is the distance in front of the camera.
  core::Vec3 ScreenToWorldPoint(core::Vec3 screen) const;
  // Viewport points run 0..1 across this camera's rectangle.
  core::Vec3 WorldToViewportPoint(core::Vec3 world) const;
  Ray ScreenPointToRay(core::Vec2 screen) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine

VAROKETT_ENUM_NAMES(engine::CameraClear, {engine::CameraClear::Sky, "Sky"},
                    {engine::CameraClear::SolidColor, "SolidColor"}, {engine::CameraClear::DepthOnly, "DepthOnly"},
                    {engine::CameraClear::Nothing, "Nothing"});
