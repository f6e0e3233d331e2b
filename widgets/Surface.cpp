#include "widgets/Surface.h"
// STUB
SDL_Surface* screenSurface = nullptr;
SurfacePtr CreateScreenSurface() { return SurfacePtr(SDL_CreateRGBSurface(0, 640, 460, 24, 0xFF, 0xFF00, 0xFF0000, 0)); }
SurfacePtr CreateSurfaceLike(int w, int h) { return SurfacePtr(SDL_CreateRGBSurface(0, w, h, 24, 0xFF, 0xFF00, 0xFF0000, 0)); }
Uint32 MapRGB(Uint8 r, Uint8 g, Uint8 b) { return r | (g << 8) | (b << 16); }
