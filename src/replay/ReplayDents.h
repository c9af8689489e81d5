#pragma once
// The dents of one recorded car, so a replay shows each dent from the moment it happened.
// What made a dent is recorded, not the vertices it moved: the car's deformation hands over
// its inputs (strength, the random generator's state, the contact points and pushes in each
// mesh's own space) and playback makes the dents again through the same algorithm
// (ApplyDent), from the bodies as they were when the recording began. The same inputs and
// draws give the same vertices to the bit, so a wreck looks on playback as it did in play,
// and the deformation component itself is not needed then (it is stripped from the car
// with the other scripts).
//
// Memory: a dent keeps its inputs only; dents older than the kept stretch of the recording
// are made on the base bodies and forgotten.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/Math.h"
#include "damage/DentSurface.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Entity.h"
#include "replay/ReplayFile.h"

namespace game {

class MeshDeform;

class ReplayDents {
 public:
  ReplayDents() = default;
  ~ReplayDents();
  ReplayDents(const ReplayDents&) = delete;
  ReplayDents& operator=(const ReplayDents&) = delete;

  // Follows the car's deformable meshes from now on; a car without any records nothing.
  void Attach(engine::Entity& car, const long long* samplesRecorded, const bool* capturing);
  // The meshes as they are now become the start of the recording.
  void TakeBase();
  // Forgets the dents before sample `first` (absolute), making them on the base.
  void FoldBefore(long long first);
  // Shows the dents of every sample up to and including `sample` (absolute).
  void ShowUpTo(long long sample);
  size_t dentCount() const { return dents_.size(); }
  // The dents for a file, samples counted from `first` (absolute): what the start of the kept
  // recording already shows against the car as it was added comes first, at sample 0, as
  // the vertices it moved.
  std::vector<ReplayDentRecord> Export(long long first) const;
  // Takes a file's dents for this car (samples counted from 0); vertex changes naming a mesh
  // or vertex the car does not have are left out.
  void Load(const std::vector<ReplayDentRecord>& dents);
  size_t bytesHeld() const;

 private:
  struct Mesh {
    engine::Ref<engine::MeshRenderer> holder;
    std::shared_ptr<const engine::Mesh> shape;  // the car's own mesh: its triangles
    std::shared_ptr<const DeformGroups> groups;
    std::vector<core::Vec3> originalPositions, originalNormals;  // when the car was added
  };
  // The bodies at one moment, able to take further dents.
  struct Bodies {
    std::vector<std::vector<core::Vec3>> positions;  // per mesh
    std::vector<DentSurface> surfaces;               // per mesh; the normals live here
    std::vector<DentTarget> targets;                 // per mesh, into the two above

    size_t bytesHeld() const;
  };

  void OnDeformed();
  // Sets `b` to these positions and normals of each mesh.
  void Start(Bodies& b, std::vector<std::vector<core::Vec3>> positions,
             std::vector<std::vector<core::Vec3>> normals) const;
  void Copy(Bodies& to, const Bodies& from) const;
  void Apply(const ReplayDentRecord& dent, Bodies& b) const;
  void Write(size_t mesh);

  std::vector<Mesh> meshes_;
  Bodies base_;   // at the start of the kept recording
  Bodies shown_;  // as drawn during playback
  std::deque<ReplayDentRecord> dents_;
  static constexpr size_t kNotShown = static_cast<size_t>(-1);
  size_t shownCount_ = kNotShown;  // dents applied to shown_, kNotShown when the meshes show play
  engine::Ref<MeshDeform> deform_;
  int listener_ = 0;
  const long long* samplesRecorded_ = nullptr;
  const bool* capturing_ = nullptr;
};

}  // namespace game
