#pragma once
// Detail levels: a dense mesh seen from afar covers fewer pixels than it has triangles, and
// the software rasteriser pays for every triangle. Each level is the mesh's own surface
// simplified by edge collapses that keep its seams (hard edges, uv and material borders)
// where they are, with the farthest it strays from the full surface measured; a view draws
// the coarsest level whose stray stays under a fraction of one of its pixels.
#include "engine/render/Mesh.h"

namespace engine {

// Meshes with fewer triangles are drawn in full: their triangles cost little.
constexpr int kDetailMinTriangles = 1500;
// The most a level may stray on screen (pixels, or shadow-map texels).
constexpr float kDetailMaxScreenError = 0.5f;

// Makes the mesh's detail levels once (nothing for small or rewritten meshes).
void EnsureDetailLevels(Mesh& mesh);

// The level to draw when one metre of the mesh (after its placement's `scale`) at the
// drawn distance spans `pixelsPerMetre` pixels: the coarsest within the allowed error, or
// -1 for the full mesh.
int ChooseDetailLevel(const Mesh& mesh, float scale, float pixelsPerMetre);

}  // namespace engine
