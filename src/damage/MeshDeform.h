#pragma once
// Dents a car's body where it is hit. The listed body meshes are copied for this car when
// it is created (the shared model data never changes); a contact pushes the vertex groups
// near each contact point along the contact normal, by an amount growing with the square
// of the impact speed and falling off with the squared distance, plus a tiny roughening.
// Also seeded display dents, copying another car's dents, and telling the exhaust which
// mesh it follows.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/Math.h"
#include "damage/DeformGroups.h"
#include "damage/DentSurface.h"
#include "engine/data/Fields.h"
#include "engine/physics/Contact.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class MeshDeform : public engine::Component {
 public:
  // One deformable mesh of the car.
  struct MeshVertices {
    engine::Ref<engine::MeshRenderer> mF;  // the mesh holder
    std::string groups;                    // resource path of the prepared groups ("" = prepare at load)
    std::vector<core::Vec3> verts;         // working copy of the positions, in mesh space
    core::Vec3 lastPosition{0.0f};         // holder's world pose at the latest physics step
    core::Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::shared_ptr<const DeformGroups> groupedVerts;  // shared by every car of the model

    template <class V>
    void Visit(V& v) {
      v("mF", mF);
      v("groups", groups);
    }
  };

  bool deformMesh = true;                                      // false: the component removes itself
  bool getMeshFiltersFromChildObjects = false;                 // preparation takes every holder below...
  engine::Ref<engine::Entity> meshFilterParent;                // ...this object
  std::vector<engine::Ref<engine::MeshRenderer>> meshFilters;  // holders named by hand, for preparation
  core::Event onDeformation;                                   // after a contact moved at least one vertex
  std::vector<MeshVertices> meshes;

  template <class V>
  void Visit(V& v) {
    v("deformMesh", deformMesh);
    v("getMeshFiltersFromChildObjects", getMeshFiltersFromChildObjects);
    v("meshFilterParent", meshFilterParent);
    v("meshFilters", meshFilters);
    v("meshes", meshes);
  }

  bool setup = false;
  // Working values of the current call.
  int mV = 0;  // vertices moved in the current mesh
  core::Vec3 localContactPosition{0.0f};
  float localContactPositionDistance = 0.0f;
  bool movedMesh = false;

  // Distance tests made by the last Deform, what a scan of every group would make, and
  // the group moves made.
  using Visits = DentVisits;
  Visits lastVisits;
  // What the last Deform took as input in each mesh's own space, random state included:
  // a replay makes the same dents again from it (ApplyDent).
  DentInputs lastDeformation;
  // Contacts look up nearby groups through an index; off, every group is tested in turn.
  bool useIndex = true;

  MeshDeform();
  ~MeshDeform() override;

  void Setup();
  // Preparation: fills `meshes` from the holders and groups their vertices.
  void EditorSetup();
  void FixedUpdateMD();
  // `relativeVelocitySq` is the squared impact speed (m²/s²).
  void Deform(std::span<const engine::ContactPoint> contacts, float relativeVelocitySq);
  // The dent strength s for a squared impact speed: grows with it up to the cap.
  static float Strength(float relativeVelocitySq);
  int GetMeshIndex(const engine::MeshRenderer* holder) const;
  void CopyMesh(MeshDeform& other);
  void GarageDeform(float strength, int seed);

  void OnCreate() override;

 private:
  // Makes the car's own copies and working state; loads or prepares the groups.
  // While preparing, groups are made here; otherwise stored groups are expected.
  void Load(bool preparing = false);
  void LoadGroups(MeshVertices& m, bool preparing, bool modelMesh);
  void WriteBack(size_t meshIndex);

  // The car's own copy of a mesh and what denting it needs.
  struct OwnMesh {
    std::shared_ptr<engine::Mesh> mesh;
    DentSurface surface;
  };
  std::vector<std::unique_ptr<OwnMesh>> surfaces_;  // parallel to meshes
  std::vector<DentTarget> targets_;                 // parallel to meshes
  bool loaded_ = false;
};

}  // namespace game
