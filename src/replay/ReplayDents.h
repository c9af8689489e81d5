#pragma once
// The dents of one recorded car, so a replay shows each dent from the moment it happened.
// What a dent did is recorded, not how: after every deformation the car's deformable meshes
// are compared with their last known state and the vertices that moved (position and normal)
// are kept with the sample count at that moment. Playback applies the dents up to the sample
// shown, starting again from the undented meshes when it goes back. Recording the outcome
// reproduces the contacts and the random roughening exactly, and needs nothing of the
// deformation component during playback (it is stripped from the car with the other scripts).
//
// Memory: a dent keeps only the vertices it moved; dents older than the kept stretch of the
// recording are folded into the base meshes.
#include <cstdint>
#include <deque>
#include <vector>

#include "core/Math.h"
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
  // Forgets the dents before sample `first` (absolute), folding them into the base.
  void FoldBefore(long long first);
  // Shows the dents of every sample up to and including `sample` (absolute).
  void ShowUpTo(long long sample);
  size_t dentCount() const { return dents_.size(); }
  // The dents for a file, samples counted from `first` (absolute): what the start of the kept
  // recording already shows against the car as it was added comes first, at sample 0.
  std::vector<ReplayDentRecord> Export(long long first) const;
  // Takes a file's dents for this car (samples counted from 0); changes naming a mesh or
  // vertex the car does not have are left out.
  void Load(const std::vector<ReplayDentRecord>& dents);
  size_t bytesHeld() const;

 private:
  struct Mesh {
    engine::Ref<engine::MeshRenderer> holder;
    std::vector<core::Vec3> originalPositions, originalNormals;  // when the car was added
    std::vector<core::Vec3> basePositions, baseNormals;          // at the start of the kept recording
    std::vector<core::Vec3> positions, normals;                  // as last recorded or shown
  };
  struct Change {
    std::uint32_t mesh;
    std::uint32_t vertex;
    core::Vec3 position;
    core::Vec3 normal;
  };
  struct Dent {
    long long sample;  // the first sample that shows it
    std::vector<Change> changes;
  };

  void OnDeformed();
  void Apply(const Dent& dent, bool toBase);
  void Write(Mesh& m);

  std::vector<Mesh> meshes_;
  std::deque<Dent> dents_;
  size_t shown_ = 0;  // dents applied to the meshes as they stand
  engine::Ref<MeshDeform> deform_;
  int listener_ = 0;
  const long long* samplesRecorded_ = nullptr;
  const bool* capturing_ = nullptr;
};

}  // namespace game
