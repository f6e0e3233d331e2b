// SDL_ttf on SDL 2 for the Windows build: the SDL 1.2 names as SDL/SDL.h gives them.
#pragma once

#include <SDL/SDL.h>
#include <SDL2/SDL_ttf.h>
