#pragma once
// An offscreen OpenGL device and a headless world for drawing real frames in tests.
// The device must come up here: a missing EGL/Mesa fails the test rather than skipping it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/testing/TestWorld.h"

namespace render_test {

struct Rgb {
  int r, g, b;
};

class OffscreenTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  void SetUp() override {
    // Mesa would hand out a newer core profile; pin it so we only use what 3.3 has.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    engine::Quality::SetLevel("Medium");
    device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, kWidth, kHeight);
    ASSERT_EQ(device->backend(), engine::GraphicsBackend::Offscreen)
        << "offscreen OpenGL (EGL surfaceless on Mesa) is required for rendering tests";
  }

  engine::Camera& AddCamera(core::Vec3 position, core::Vec3 lookAt) {
    auto& e = world.Create("Camera");
    e.transform().SetPosition(position);
    e.transform().LookAt(lookAt);
    auto& cam = e.AddComponent<engine::Camera>();
    cam.clearFlags = engine::CameraClear::SolidColor;
    cam.backgroundColor = engine::Color::Black();
    return cam;
  }

  engine::Light& AddSun(core::Vec3 direction, float intensity = 1.0f) {
    auto& e = world.Create("Sun");
    e.transform().SetRotation(core::Facing(direction));
    auto& light = e.AddComponent<engine::Light>();
    light.intensity = intensity;
    return light;
  }

  engine::MeshRenderer& AddMesh(std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material,
                                core::Vec3 position = core::Vec3(0.0f)) {
    auto& e = world.Create(mesh->name());
    e.transform().SetPosition(position);
    auto& r = e.AddComponent<engine::MeshRenderer>();
    r.SetMesh(std::move(mesh));
    r.SetMaterial(std::move(material));
    return r;
  }

  // Runs one frame and reads the picture back.
  const engine::Image& Draw() {
    world.Advance(1);
    EXPECT_TRUE(device->ReadPixels(image.rgba, image.width, image.height));
    return image;
  }

  Rgb Pixel(int x, int y) const {
    const uint8_t* p = image.At(x, y);
    return {p[0], p[1], p[2]};
  }
  Rgb Centre() const { return Pixel(image.width / 2, image.height / 2); }

  std::unique_ptr<engine::GraphicsDevice> device;
  engine::TestWorld world;
  engine::Image image;
};

inline void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

}  // namespace render_test
