#pragma once
// The GPU side of a mesh or texture: an opaque slot in the device that uploaded it.
// Released through the device when the owner dies; a device that is gone needs nothing.

namespace engine {

struct GpuHandle {
  int device = 0;     // serial of the device holding the slot; 0 = not uploaded
  unsigned slot = 0;  // index in that device's table
};

namespace detail {
// Frees a mesh's or texture's GPU slot if its device is still alive.
void ReleaseGpuMesh(GpuHandle& handle);
void ReleaseGpuTexture(GpuHandle& handle);
}  // namespace detail

}  // namespace engine
