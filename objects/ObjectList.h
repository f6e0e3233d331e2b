// The current level's objects: the selection, the grab of a press, presses, the drag step of
// the redraw cycle and the drawing walk.
#pragma once

#include <cstdint>
#include <string>

#include "objects/Enemy.h"

struct Cartridge;

struct ObjectList {
    int32_t selectedOffset = -1;  // of the selected entry from the level's first, or -1
    Grab grab;

    void ClearSelection() { selectedOffset = -1; }
    // A press at level pixel (x, y): selects and grabs the object under it. 1 when an object took
    // the press (or damage stopped the walk, reported), 0 when the press goes on to the map.
    int ClickAt(Cartridge& cart, const LevelHeader& header, int x, int y);
    // The redraw cycle's drag step: with the button up the grab ends; while it holds, the selected
    // object follows the pointer at level pixel (px, py), written into its record.
    void ApplyPointer(RomImage& rom, const LevelHeader& header, bool buttonDown, int px, int py);
    // Draws every object of the level, then the selection; damage met is reported.
    void Draw(Cartridge& cart, const LevelHeader& header, const ObjectCanvas& canvas) const;
    // Walks the level's run of entries as Draw does; false when it is too long (reported).
    bool CheckRun(Cartridge& cart, const LevelHeader& header) const;
    // The selected object's kind and place ("pająk: x 71, y 4–14"), or empty without one.
    std::string DescribeSelection(RomImage& rom, const LevelHeader& header) const;
};
