// The screen surface and owned SDL surfaces.
#pragma once

#include <SDL/SDL.h>
#include <memory>

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 460;

// 640x460, 24 bits, bytes red, green, blue; created and freed by the window.
extern SDL_Surface* screenSurface;

// A new black 640x460 surface in the screen format, or null when SDL cannot make one.
SurfacePtr CreateScreenSurface();
// A new black surface in the screen surface's format (null when impossible).
SurfacePtr CreateSurfaceLike(int width, int height);
// SDL_MapRGB on the screen surface's format (the fixed RGB byte layout when there is none).
Uint32 MapRGB(Uint8 r, Uint8 g, Uint8 b);
