/*
 * Turns a scene's enabled components into one frame description and hands it to the graphics
 * device. Components register raw pointers with the scene's Renderer when enabled and take them
 * out when disabled; each build then gathers lights, sorts the cameras, fits shadows around the
 * first one and fills a pass per camera with the items it can see. Two digests are taken as the
 * frame fills up, one for the scene and one that adds the UI. The rest holds the cameras'
 * conversions between world and screen, material slots, and the bone matrices that skinned items
 * borrow until the frame is drawn.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDetail.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Screen.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"

namespace engine {

VAROKETT_COMPONENT(engine::Camera);
VAROKETT_COMPONENT(engine::Light);
VAROKETT_COMPONENT(engine::MeshRenderer);
VAROKETT_COMPONENT(engine::SkinnedMeshRenderer);

namespace {

// A camera's view frustum as six planes (inside where dot(plane, point) >= 0).
struct Frustum {
  core::Vec4 planes[6];
  explicit Frustum(const core::Mat4& m) {
    // glm stores columns first, so m[column][row] is read across to get the matrix rows. A point
    // is inside when -w <= x, y, z <= w in clip space, and each of those six tests is row 3 plus
    // or minus another row.
    const core::Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const core::Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const core::Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const core::Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    // Unit-length normals make the plane test a distance in world units, which Sees needs to
    // compare it with a radius.
    for (auto& p : planes) p /= glm::length(core::Vec3(p));
  }
  // A sphere is rejected only when it lies wholly behind one plane: at distance -3 a radius of 2
  // is out, a radius of 4 stays. Near the frustum's corners a sphere that is really outside can
  // still pass, which costs a draw but loses nothing visible.
  bool Sees(core::Vec3 center, float radius) const {
    for (const auto& p : planes) {
      if (glm::dot(core::Vec3(p), center) + p.w < -radius) return false;
    }
    return true;
  }
};

struct Sphere {
  core::Vec3 center;
  float radius;
};

// The first three columns are the transformed axes, so their lengths are the scale per axis; a
// scale of (1, 3, 2) gives 3.
float LargestScale(const core::Mat4& model) {
  return std::max(
      {glm::length(core::Vec3(model[0])), glm::length(core::Vec3(model[1])), glm::length(core::Vec3(model[2]))});
}

// Uses the largest scale for the whole radius, so uneven scaling makes the sphere too big rather
// than too small. Extents (1, 2, 2) have length 3; at scale 2 the radius is 6.
Sphere WorldSphere(const Bounds& b, const core::Mat4& model) {
  const core::Vec3 c = core::Vec3(model * core::Vec4(b.center, 1.0f));
  return {c, glm::length(b.extents) * LargestScale(model)};
}

// The detail level a mesh renderer's mesh draws at, `pixelsPerMetre` being what one metre
// at the mesh's nearest point spans in the image (or shadow map).
int DetailFor(bool use, Mesh& mesh, const core::Mat4& model, float pixelsPerMetre) {
  // -1 stands for no chosen level, the same value skinned meshes are given. The levels have to be
  // ensured before the list is read below.
  if (!use) return -1;
  EnsureDetailLevels(mesh);
  return mesh.detailLevels().empty() ? -1 : ChooseDetailLevel(mesh, LargestScale(model), pixelsPerMetre);
}

core::Mat4 PlacementMatrix(const Transform& t) { return t.localToWorld(); }

// Built on first use and shared by the emitters that have no material of their own.
const std::shared_ptr<Material>& DefaultParticleMaterial() {
  static const std::shared_ptr<Material> m = std::make_shared<Material>("Particles");
  return m;
}

// Mask 5 (binary 101) shows layers 0 and 2 but not 1. The layer must be smaller than the bit width
// of the mask, as a larger shift is undefined.
bool OnLayer(unsigned mask, const Entity& e) { return ((mask >> static_cast<unsigned>(e.layer())) & 1u) != 0; }

// FNV-1a over the values that decide the 3D image: two frames with the same digest show
// the same scene. Only whole scalars and glm vectors go in, never structs with padding.
class Digest {
 public:
  template <class T>
  void Add(const T& value) {
    // Keeps out types such as strings and smart pointers, whose bytes are not their contents. It
    // does not detect padding, so that rule is up to the caller.
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
  }
  // Never 0, which tells the device to draw regardless.
  std::uint64_t value() const { return hash_ == 0 ? 1 : hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

void AddMaterial(Digest& d, const Material& m) {
  d.Add(m.shader());
  d.Add(m.renderQueue);
  for (const auto& c : m.colors()) d.Add(c.value);
  for (const auto& f : m.floats()) d.Add(f.value);
  for (const auto& t : m.textures()) {
    d.Add(t.value.get());
    // A texture can change while its address stays the same, so the version is hashed beside the
    // pointer. The same pairing is used for meshes in AddItem.
    d.Add(t.value ? t.value->version() : 0u);
  }
}

void AddItem(Digest& d, const DrawItem& item) {
  d.Add(item.mesh);
  d.Add(item.mesh != nullptr ? item.mesh->contentVersion() : 0u);
  d.Add(item.subMesh);
  d.Add(item.material);
  if (item.material != nullptr) AddMaterial(d, *item.material);
  d.Add(item.model);
  d.Add(item.boneCount);
  // Hashes the matrices themselves, not the pointer: the skin buffer is reused from frame to
  // frame, so a new pose can sit at the same address.
  if (item.bones != nullptr && item.boneCount > 0)
    d.Bytes(item.bones, sizeof(core::Mat4) * static_cast<size_t>(item.boneCount));
  d.Add(item.receiveShadows);
  d.Add(item.depth);
  d.Add(item.detail);
}

// Everything the device draws before the UI: the passes, their lights, fog and shadows.
std::uint64_t SceneDigest(const FrameData& f) {
  // A new FrameData field that alters the 3D picture has to be added here, or two different scenes
  // would share a digest. Call it only once the lights, shadows and passes are filled in.
  Digest d;
  d.Add(f.width);
  d.Add(f.height);
  d.Add(f.quality.shadows);
  d.Add(f.quality.shadowMapSize);
  d.Add(f.quality.resolutionScale);
  d.Add(f.quality.msaa);
  d.Add(f.ambient);
  d.Add(f.fog.enabled);
  d.Add(f.fog.color);
  d.Add(f.fog.start);
  d.Add(f.fog.end);
  for (const LightData& l : f.lights) {
    d.Add(l.directional);
    d.Add(l.direction);
    d.Add(l.position);
    d.Add(l.color);
    d.Add(l.range);
  }
  d.Add(f.lights.size());
  d.Add(f.shadows);
  if (f.shadows) {
    d.Add(f.shadowViewProjection);
    d.Add(f.shadowCasters.size());
    for (const DrawItem& item : f.shadowCasters) AddItem(d, item);
  }
  for (const CameraPass& p : f.passes) {
    d.Add(p.view);
    d.Add(p.projection);
    d.Add(p.eye);
    d.Add(p.viewport);
    d.Add(p.clearColor);
    d.Add(p.clearDepth);
    d.Add(p.background);
    // The counts mark where each list ends, so moving an item from the opaque to the transparent
    // list changes the digest even if the items are otherwise the same.
    d.Add(p.opaque.size());
    for (const DrawItem& item : p.opaque) AddItem(d, item);
    d.Add(p.transparent.size());
    for (const DrawItem& item : p.transparent) AddItem(d, item);
  }
  return d.value();
}

// The whole image: the scene and the UI drawn over it.
std::uint64_t FrameDigest(const FrameData& f) {
  Digest d;
  // Relies on sceneKey being stored already. A change in the UI alone gives a new frame key while
  // the scene key stays as it was.
  d.Add(f.sceneKey);
  d.Add(f.ui.size());
  for (const DrawItem& item : f.ui) AddItem(d, item);
  return d.value();
}

}  // namespace

Renderer::Renderer(Scene& scene) : scene_(scene) {}

// Can return null when no device was set and none is active, so callers check it.
GraphicsDevice* Renderer::device() const { return device_ ? device_ : ActiveGraphics(); }

void Renderer::Render() {
  GraphicsDevice* d = device();
  if (d == nullptr || !drawEveryFrame) return;
  BuildFrame(d->width(), d->height());
  d->Render(frame_);
  // The stats are read after the draw, so they describe the frame just drawn.
  stats_ = d->stats();
  d->Present();
}

// Draws regardless of drawEveryFrame and does not present, leaving the picture in the device for
// ReadPixels. It replaces the stored frame and stats.
bool Renderer::RenderAt(int width, int height) {
  GraphicsDevice* d = device();
  if (d == nullptr || !d->drawsPixels()) return false;
  BuildFrame(width, height);
  d->Render(frame_);
  stats_ = d->stats();
  return true;
}

void Renderer::BuildFrame(int width, int height) {
  // The lists below are appended to, so the previous frame's items must go first.
  frame_.Clear();
  frame_.width = width;
  frame_.height = height;
  frame_.quality = Quality::Current();
  frame_.ambient = settings.ambientLight;
  frame_.fog = {settings.fog, settings.fogColor, settings.fogStart, settings.fogEnd};
  for (Light* l : lights_) {
    LightData data;
    data.directional = l->lightType == LightType::Directional;
    data.direction = l->transform().forward();
    data.position = l->transform().position();
    data.color = l->color * l->intensity;
    data.range = l->range;
    // The shadow-casting directional light goes first: the device shadows light 0.
    if (data.directional && l->shadows && !frame_.lights.empty() && !frame_.lights[0].directional) {
      frame_.lights.insert(frame_.lights.begin(), data);
    } else {
      frame_.lights.push_back(data);
    }
  }
  for (ParticleEmitter* p : particles_) p->BuildMesh();

  // Cameras draw in depth order; ties keep their enabling order.
  // Insertion sort: stable, allocation-free, and the list is short and nearly sorted.
  for (size_t i = 1; i < cameras_.size(); ++i) {
    // The swaps reorder the member list itself, so the next frame starts from a sorted list.
    // Camera::Main walks the same list and therefore sees this order too.
    for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j)
      std::swap(cameras_[j], cameras_[j - 1]);
  }
  frame_.passes.resize(cameras_.size());
  for (size_t i = 0; i < cameras_.size(); ++i) {
    // The frame holds a single shadow map, fitted to the camera that draws first; later passes
    // share it. With no cameras there are no shadows.
    if (i == 0) BuildShadows(*cameras_[i]);
    BuildPass(*cameras_[i], frame_.passes[i], width, height);
  }
  frame_.sceneKey = SceneDigest(frame_);
  if (auto* overlay = scene_.GetSystem<OverlaySource>()) overlay->AppendOverlay(frame_.ui, width, height);
  // Comes last because it reads both the scene key and the finished UI list.
  frame_.frameKey = FrameDigest(frame_);
}

void Renderer::BuildShadows(const Camera& camera) {
  const QualityLevel& q = frame_.quality;
  if (!q.shadows || frame_.lights.empty() || !frame_.lights[0].directional) return;
  bool anyCaster = false;
  for (Light* l : lights_) anyCaster |= l->lightType == LightType::Directional && l->shadows;
  if (!anyCaster) return;
  // The box is centred half the shadow distance ahead of the camera and reaches that far to each
  // side: a distance of 60 gives a radius of 30, a centre 30 m ahead and a map 60 m wide.
  const float radius = std::max(settings.shadowDistance * 0.5f, 1.0f);
  const core::Vec3 center = camera.transform().position() + camera.transform().forward() * radius;
  const core::Vec3 dir = glm::normalize(frame_.lights[0].direction);
  // A view matrix cannot be built when the up vector is parallel to the view direction, so a light
  // within about 18 degrees of vertical uses the forward axis instead.
  const core::Vec3 up = std::abs(dir.y) > 0.95f ? core::kVecForward : core::kVecUp;
  // Snap the centre to whole shadow texels so shadows do not shimmer as the camera moves.
  const core::Mat4 lightView = glm::lookAtLH(core::Vec3(0.0f), dir, up);
  // lightView looks from the origin and only rotates, so the camera's position enters through this
  // centre alone. That is why snapping it is enough to hold the texel grid still.
  core::Vec3 lc = core::Vec3(lightView * core::Vec4(center, 1.0f));
  // With radius 30 and a 2048 map a texel is 60 / 2048, about 0.029 m. The lower limit of 1 avoids
  // dividing by zero.
  const float texel = 2.0f * radius / static_cast<float>(std::max(q.shadowMapSize, 1));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // The depth range reaches four radii towards the light but two away from it, so tall or distant
  // casters outside the lit area still throw shadows into it.
  const core::Mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                          lc.z - radius * 4.0f, lc.z + radius * 2.0f);
  frame_.shadowViewProjection = proj * lightView;
  frame_.shadows = true;
  const Frustum frustum(frame_.shadowViewProjection);
  for (MeshRenderer* r : meshes_) {
    if (!r->castShadows || !r->mesh) continue;
    const core::Mat4 model = PlacementMatrix(r->transform());
    const Sphere s = WorldSphere(r->mesh->bounds(), model);
    if (!frustum.Sees(s.center, s.radius)) continue;
    DrawItem item;
    item.mesh = r->mesh.get();
    // One item covers the whole mesh with no material, whereas a camera pass adds an item per
    // sub-mesh.
    item.subMesh = -1;
    item.model = model;
    item.detail = DetailFor(useDetailLevels, *r->mesh, model, 1.0f / texel);  // the map has no perspective
    frame_.shadowCasters.push_back(item);
  }
  for (SkinnedMeshRenderer* r : skinned_) {
    if (!r->castShadows || !r->mesh) continue;
    const int bones = r->UpdateSkin();
    if (bones == 0) continue;
    DrawItem item;
    item.mesh = r->mesh.get();
    item.subMesh = -1;
    // Borrowed from the renderer, not copied. BuildPass calls UpdateSkin again later, which leaves
    // this pointer valid because resizing to the same bone count does not move the buffer; the
    // bone list must not change during a build.
    item.bones = r->skin().data();
    item.boneCount = bones;
    frame_.shadowCasters.push_back(item);
  }
}

void Renderer::BuildPass(const Camera& camera, CameraPass& p, int width, int height) {
  // The rect holds fractions of the image: half the width of 1280×720 gives 640 / 720, about 0.89.
  // The lower limit guards against a viewport of no height.
  const float aspect =
      (camera.rect.z * static_cast<float>(width)) / std::max(camera.rect.w * static_cast<float>(height), 1.0f);
  p.view = camera.ViewMatrix();
  p.projection = camera.ProjectionMatrix(aspect);
  p.eye = camera.transform().position();
  p.viewport[0] = camera.rect.x;
  p.viewport[1] = camera.rect.y;
  p.viewport[2] = camera.rect.z;
  p.viewport[3] = camera.rect.w;
  p.clearColor = camera.clearFlags == CameraClear::Sky || camera.clearFlags == CameraClear::SolidColor;
  // Any mode but Nothing clears depth, so a camera that keeps the colours below it can still draw
  // over them.
  p.clearDepth = camera.clearFlags != CameraClear::Nothing;
  p.background = camera.clearFlags == CameraClear::Sky ? settings.skyColor : camera.backgroundColor;
  const Frustum frustum(p.projection * p.view);
  // Pixels one metre spans at distance 1 (perspective) or anywhere (orthographic), in the
  // scene image the pass draws into.
  const QualityLevel& q = frame_.quality;
  // The resolution scale counts only without multisampling: 1080 rows at scale 0.5 are 540, but
  // stay 1080 when msaa is above 1.
  const float imageHeight = camera.rect.w * static_cast<float>(height) * (q.msaa > 1 ? 1.0f : q.resolutionScale);
  // projection[1][1] is 1 / tan(half the field of view) in perspective. At 60 degrees and 1080
  // rows that gives 0.5 * 1.732 * 1080, about 935 pixels at 1 m and 94 at 10 m.
  const float pixelsPerMetre = 0.5f * p.projection[1][1] * imageHeight;
  auto pixelsPerMetreAt = [&](float distance) {
    // The distance passed in is to the near side of the bounding sphere and goes negative when the
    // camera is inside it; the near plane then serves as the closest visible point.
    return camera.orthographic ? pixelsPerMetre : pixelsPerMetre / std::max(distance, camera.nearClip);
  };
  auto add = [&](const Mesh* mesh, const std::vector<AssetRef<Material>>& materials, const core::Mat4& model,
                 const core::Mat4* bones, int boneCount, bool receive, float depth, float radius, int detail) {
    const int subs = mesh->subMeshCount();
    for (int i = 0; i < subs; ++i) {
      // Sub-meshes beyond the material list reuse its last entry: three sub-meshes with two
      // materials take slots 0, 1, 1. The list must not be empty, as size() - 1 would wrap around;
      // the callers check that first.
      const size_t slot = std::min(static_cast<size_t>(i), materials.size() - 1);
      const Material* m = materials[slot].get();
      // An empty slot hides only its own sub-mesh.
      if (m == nullptr) continue;
      DrawItem item;
      item.mesh = mesh;
      item.subMesh = i;
      item.material = m;
      item.model = model;
      item.bones = bones;
      item.boneCount = boneCount;
      item.receiveShadows = receive;
      item.depth = depth;
      item.radius = radius;
      item.detail = detail;
      (m->transparent() ? p.transparent : p.opaque).push_back(item);
    }
  };
  for (MeshRenderer* r : meshes_) {
    if (!r->mesh || r->materials.empty() || !OnLayer(camera.cullingMask, r->entity())) continue;
    const core::Mat4 model = PlacementMatrix(r->transform());
    const Sphere s = WorldSphere(r->mesh->bounds(), model);
    if (!frustum.Sees(s.center, s.radius)) continue;
    const float distance = glm::distance(s.center, p.eye);
    const int detail = DetailFor(useDetailLevels, *r->mesh, model, pixelsPerMetreAt(distance - s.radius));
    add(r->mesh.get(), r->materials, model, nullptr, 0, r->receiveShadows, distance, s.radius, detail);
  }
  for (SkinnedMeshRenderer* r : skinned_) {
    if (!r->mesh || r->materials.empty() || !OnLayer(camera.cullingMask, r->entity())) continue;
    const int bones = r->UpdateSkin();
    if (bones == 0) continue;
    // No frustum test here, since bones can carry the skin well outside the mesh's own bounds. The
    // model matrix is the identity because the bone matrices already lead to world space.
    add(r->mesh.get(), r->materials, core::Mat4(1.0f), r->skin().data(), bones, r->receiveShadows,
        glm::distance(r->transform().position(), p.eye), glm::length(r->mesh->bounds().extents), -1);
  }
  for (ParticleEmitter* e : particles_) {
    const Mesh* mesh = e->particleCount() > 0 ? e->BuildMesh() : nullptr;
    if (mesh == nullptr || !OnLayer(camera.cullingMask, e->entity())) continue;
    DrawItem item;
    item.mesh = mesh;
    item.subMesh = 0;
    item.material = e->material ? e->material.get() : DefaultParticleMaterial().get();
    item.model = e->drawMatrix();
    item.depth = glm::distance(e->transform().position(), p.eye);
    // Particles go with the transparent items whatever their material says.
    p.transparent.push_back(item);
  }
}

// ---- camera -------------------------------------------------------------------

void Camera::OnEnable() { scene().GetOrAddSystem<Renderer>().Add(this); }
// The renderer keeps raw pointers, so a camera has to leave the list before it goes away.
// GetSystem is used so that disabling does not create a renderer merely to remove something from
// it.
void Camera::OnDisable() {
  if (auto* r = scene().GetSystem<Renderer>()) r->Remove(this);
}

// The first camera tagged MainCamera wins, otherwise the first in the list. Null when there is no
// current scene, no renderer or no enabled camera.
Camera* Camera::Main() {
  Scene* s = Scene::Current();
  if (s == nullptr) return nullptr;
  Renderer* r = s->GetSystem<Renderer>();
  if (r == nullptr) return nullptr;
  Camera* first = nullptr;
  for (Camera* c : r->cameras()) {
    if (c->entity().CompareTag("MainCamera")) return c;
    if (first == nullptr) first = c;
  }
  return first;
}

core::Vec4 Camera::PixelRect() const {
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  return {rect.x * w, rect.y * h, rect.z * w, rect.w * h};
}

float Camera::aspect() const {
  const core::Vec4 px = PixelRect();
  return px.z / std::max(px.w, 1.0f);
}

// The inverse of the camera's placement: move by the negated position, then undo the rotation. The
// conjugate is the inverse only for a unit quaternion, and the camera's scale plays no part. For
// an unrotated camera at z = -10, the world origin lands at view z = 10.
core::Mat4 Camera::ViewMatrix() const {
  const core::Quat r = transform().rotation();
  return glm::mat4_cast(glm::conjugate(r)) * glm::translate(core::Mat4(1.0f), -transform().position());
}

core::Mat4 Camera::ProjectionMatrix() const { return ProjectionMatrix(aspect()); }

core::Mat4 Camera::ProjectionMatrix(float a) const {
  if (orthographic) {
    // orthographicSize is half the visible height: size 5 at aspect 2 shows 20 by 10 units. Both
    // projections use a depth range of -1 to 1, which Frustum depends on.
    return glm::orthoLH_NO(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, nearClip,
                           farClip);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), a, nearClip, farClip);
}

// x and y run from 0 to 1 across the viewport, and z is the distance along the camera's forward
// axis. In perspective, a point behind the camera has a negative w and comes out mirrored, so
// check that z is positive before using x and y.
core::Vec3 Camera::WorldToViewportPoint(core::Vec3 world) const {
  const core::Vec4 view = ViewMatrix() * core::Vec4(world, 1.0f);
  const core::Vec4 clip = ProjectionMatrix() * view;
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

core::Vec3 Camera::WorldToScreenPoint(core::Vec3 world) const {
  const core::Vec3 v = WorldToViewportPoint(world);
  const core::Vec4 px = PixelRect();
  return {px.x + v.x * px.z, px.y + v.y * px.w, v.z};
}

// Reverses WorldToScreenPoint, with screen.z as the depth along the forward axis. At 60 degrees
// and depth 10, the top edge (ny = 1) is 10 * tan(30°), about 5.77 units above the centre.
core::Vec3 Camera::ScreenToWorldPoint(core::Vec3 screen) const {
  const core::Vec4 px = PixelRect();
  const float nx = ((screen.x - px.x) / std::max(px.z, 1.0f)) * 2.0f - 1.0f;
  const float ny = ((screen.y - px.y) / std::max(px.w, 1.0f)) * 2.0f - 1.0f;
  const float a = aspect();
  core::Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * a, ny * orthographicSize, screen.z};
  } else {
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    local = {nx * screen.z * t * a, ny * screen.z * t, screen.z};
  }
  return transform().position() + transform().rotation() * local;
}

Ray Camera::ScreenPointToRay(core::Vec2 screen) const {
  const core::Vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClip});
  if (orthographic) return {nearPoint, transform().forward()};
  // A second point one unit deeper under the same pixel gives the direction. Orthographic rays are
  // all parallel to the view, so they need only the start point.
  const core::Vec3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClip + 1.0f});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

// ---- lights and renderers ---------------------------------------------------

void Light::OnEnable() { scene().GetOrAddSystem<Renderer>().Add(this); }
void Light::OnDisable() {
  if (auto* r = scene().GetSystem<Renderer>()) r->Remove(this);
}

void MeshRenderer::OnEnable() { scene().GetOrAddSystem<Renderer>().Add(this); }
void MeshRenderer::OnDisable() {
  if (auto* r = scene().GetSystem<Renderer>()) r->Remove(this);
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  AssetRef<Material> ref("", std::move(m));
  if (materials.empty()) {
    materials.push_back(std::move(ref));
  } else {
    materials[0] = std::move(ref);
  }
  // The new material is shared again, so the next InstanceMaterial call must copy it before
  // handing it out. Other slots keep their copies.
  if (!instanced_.empty()) instanced_[0] = false;
}

void MeshRenderer::SetMaterials(const std::vector<std::shared_ptr<Material>>& list) {
  materials.clear();
  for (const auto& m : list) materials.emplace_back("", m);
  // With the flags gone, InstanceMaterial treats every new slot as shared.
  instanced_.clear();
}

// Copies the shared material on the first request for a slot and returns that same copy
// afterwards, so changes stay with this renderer. Null for a slot out of range or empty.
Material* MeshRenderer::InstanceMaterial(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= materials.size() || !materials[static_cast<size_t>(slot)])
    return nullptr;
  // Follows the current slot count: flags already set are kept and added slots start as not yet
  // copied.
  instanced_.resize(materials.size(), false);
  if (!instanced_[static_cast<size_t>(slot)]) {
    auto& ref = materials[static_cast<size_t>(slot)];
    ref = AssetRef<Material>(ref.path(), std::make_shared<Material>(*ref));
    instanced_[static_cast<size_t>(slot)] = true;
  }
  return materials[static_cast<size_t>(slot)].get();
}

Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return {transform().position(), core::Vec3(0.0f)};
  const core::Mat4 m = transform().localToWorld();
  const Bounds& b = mesh->bounds();
  const core::Vec3 c = core::Vec3(m * core::Vec4(b.center, 1.0f));
  core::Vec3 e(0.0f);
  // Summing the absolute axis columns, each times its extent, gives the tightest upright box
  // around the turned one. Extents (1, 2, 3) turned 90 degrees about z become (2, 1, 3).
  for (int axis = 0; axis < 3; ++axis) e += glm::abs(core::Vec3(m[axis])) * b.extents[axis];
  return {c, e};
}

void SkinnedMeshRenderer::OnEnable() { scene().GetOrAddSystem<Renderer>().Add(this); }
void SkinnedMeshRenderer::OnDisable() {
  if (auto* r = scene().GetSystem<Renderer>()) r->Remove(this);
}

void SkinnedMeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  AssetRef<Material> ref("", std::move(m));
  if (materials.empty()) {
    materials.push_back(std::move(ref));
  } else {
    materials[0] = std::move(ref);
  }
}

// Refills the skin matrices from the bones' current placement and returns how many there are.
// Bones past kMaxBones are left out, and 0 tells the callers to skip the renderer.
int SkinnedMeshRenderer::UpdateSkin() {
  if (!mesh) return 0;
  const int count = std::min(static_cast<int>(bones.size()), kMaxBones);
  skin_.resize(static_cast<size_t>(count));
  const auto& bind = mesh->bindPoses();
  for (int i = 0; i < count; ++i) {
    const Entity* bone = bones[static_cast<size_t>(i)].get();
    // A destroyed bone stays where the renderer is, so the mesh does not fly apart.
    const core::Mat4 world = bone ? bone->transform().localToWorld() : transform().localToWorld();
    const core::Mat4 pose = static_cast<size_t>(i) < bind.size() ? bind[static_cast<size_t>(i)] : core::Mat4(1.0f);
    // Applied right to left: the bind pose takes a vertex into the bone's space, then the bone
    // places it in the world. A bone without a bind pose uses the identity.
    skin_[static_cast<size_t>(i)] = world * pose;
  }
  return count;
}

}  // namespace engine
