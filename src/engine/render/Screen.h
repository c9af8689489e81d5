#pragma once
// The size of the screen the game draws to, in pixels (origin at the lower left).
// Without any graphics device it reads as 1280×720 so layout code still works headless.

namespace engine::Screen {
int Width();
int Height();
// Window points to pixels on high-DPI displays (1 elsewhere).
float PixelsPerPoint();
bool Fullscreen();
void SetFullscreen(bool on);
}  // namespace engine::Screen
