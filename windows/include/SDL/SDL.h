// The SDL 1.2 names the programs use, on SDL 2 itself: the Windows build links SDL 2 and SDL2_ttf
// statically (Debian's source of sdl12-compat and SDL_ttf 2.0 cannot be had for it). Found before
// any system header by the Windows build only.
#pragma once

// The programs have main functions of their own; SDL must not rename them.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

// SDL 2 creates every surface in system memory and keeps colour keys and blending out of
// `flags`; the programs set neither, so these flags are never found set.
#define SDL_SRCCOLORKEY 0x00001000
#define SDL_SRCALPHA 0x00010000
#define SDL_ANYFORMAT 0x10000000
