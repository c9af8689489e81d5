#pragma once
// The scene's skidmarks: one mesh of quads rebuilt from a ring of sections. Wheels append
// sections while they slip; each section joins the previous one of its strip. The ring
// and the mesh arrays are sized once, so a long session never grows them. Quad k of the
// mesh belongs to ring slot k, so a rebuild rewrites and uploads only the slots that
// changed (a segment that is not drawn collapses to a point).
#include <memory>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace game {

class Mox_Skidmarks : public engine::Component {
 public:
  struct markSection {
    core::Vec3 pos{0.0f};
    core::Vec3 normal{0.0f};
    core::Vec4 tangent{0.0f};
    core::Vec3 posl{0.0f};
    core::Vec3 posr{0.0f};
    core::Vec2 uvCoordinatesSkid[4]{};
    float intensity = 0.0f;
    int lastIndex = -1;
  };

  int maxMarks = 1024;         // ring size in sections, typical 1024
  float markWidth = 0.275f;    // width of a mark (m), typical 0.275
  float groundOffset = 0.02f;  // lift above the ground along the normal (m), typical 0.02
  int sCount = 1025;           // sizes the mesh arrays (quads), typical maxMarks + 1

  template <class V>
  void Visit(V& v) {
    v("maxMarks", maxMarks);
    v("markWidth", markWidth);
    v("groundOffset", groundOffset);
    v("sCount", sCount);
  }

  // The scene's skidmark component, found on first use.
  static Mox_Skidmarks* I();

  // Appends a section and returns its sequence number, or -1 for a negative intensity.
  int AddSkidMark(core::Vec3 pos, core::Vec3 normal, float intensity, int lastIndex, const core::Vec2* uvC,
                  int uvCount);

  long long numMarks = 0;  // sections written so far (never wraps)
  std::vector<markSection> skidmarks;
  bool updated = false;
  std::shared_ptr<engine::Mesh> mesh;
  engine::Color lastIntensity{0, 0, 0, 0};
  engine::Color currIntensity{0, 0, 0, 0};
  int drawnQuads() const { return drawnQuads_; }

  void OnCreate() override;
  void OnAfterFrame() override;
  void OnDestroy() override;

 private:
  void Rebuild();
  std::vector<char> dirty_;  // slots written since the last rebuild
  std::vector<char> drawn_;  // slots whose segment the mesh shows
  core::Vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
  bool hasBounds_ = false;
  int drawnQuads_ = 0;
};

}  // namespace game
