// A copy of the screen surface as it was last shown, so a window repaints only what changed.
#pragma once

#include <SDL/SDL.h>
#include <cstdint>
#include <vector>

struct ScreenArea {
    int x, y, width, height;
    bool operator==(const ScreenArea&) const = default;
};

class ScreenMirror {
public:
    // Compares a surface of 3 bytes per pixel with the copy, takes its pixels into the copy and
    // returns areas covering every pixel that differed: the whole surface when its size changed
    // or nothing was copied yet, none for a null surface or one of another depth.
    std::vector<ScreenArea> Update(SDL_Surface* screen);
    // Forgets the copy, so the next Update reports the whole surface.
    void Reset() { shown_.clear(); }

private:
    std::vector<uint8_t> shown_;  // tightly packed rows
    int width_ = 0;
    int height_ = 0;
};
