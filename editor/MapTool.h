// A map tool: what a press on a map cell does with the tool in use, what a drag from it and the
// release do, what it draws over the map while it is in use, and what it adds to the status bar.
// Tools hold no state of their own (ToolState keeps what lasts between presses); each is one
// class in editor/MapTools, registered once in ToolRegistry.
#pragma once

#include <string>

#include "editor/MapTools.h"

struct ToolState;

// What a tool reaches of the view it works in.
class ToolHost {
public:
    virtual ToolState& Tools() = 0;
    // The picker's selected square, when the level offers it; otherwise false, with a notice why.
    virtual bool SquareOffered() = 0;
    // Brush paint: every cell from the stroke's last one to `to` that the view shows.
    virtual void PaintStroke(Cell to) = 0;
    // A fill from `at`: the marked rectangle when `at` lies in it, else the area of like squares.
    virtual void FillFrom(Cell at) = 0;

protected:
    ~ToolHost() = default;
};

class MapTool {
public:
    virtual ~MapTool() = default;
    // A press on cell `at` of the map.
    virtual void Press(ToolHost& host, Cell at) const = 0;
    // The pointer dragged on to `at` (held within the map) with the button down after a press.
    virtual void Drag(ToolHost&, Cell) const {}
    virtual void Release(ToolHost&) const {}
    // Drawn over the map in every redraw cycle while the tool is in use.
    virtual void Preview(ToolHost&) const {}
    // Added to the status bar's place field while the tool is in use; empty for nothing.
    virtual std::string StatusText(const ToolState&) const { return {}; }
};
