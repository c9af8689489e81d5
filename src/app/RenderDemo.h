#pragma once
// A small scene that shows what the renderer draws: lit and shadowed shapes, car paint,
// glass, a point light, smoke particles and a UI panel with Chinese and English text.
// The program opens it with `varokett --scene RenderDemo`.

namespace engine {

class Scene;

void BuildRenderDemo(Scene& scene);

}  // namespace engine
