#include "editor/MapToolKinds.h"

#include "editor/ViewState.h"

// A stroke paints the cell pressed and every cell the pointer passes until the release.
void BrushTool::Press(ToolHost& host, Cell at) const {
    if (!host.SquareOffered()) return;
    ToolState& t = host.Tools();
    t.stroking = true;
    t.last = at;
    host.PaintStroke(at);
}

void BrushTool::Drag(ToolHost& host, Cell at) const {
    if (host.Tools().stroking) host.PaintStroke(at);
}

void BrushTool::Release(ToolHost& host) const { host.Tools().stroking = false; }

// The rectangle stays marked after the release, for Copy and the fill.
void RectangleTool::Press(ToolHost& host, Cell at) const {
    ToolState& t = host.Tools();
    t.marking = true;
    t.anchor = at;
    t.rect = CellRect{at.x, at.y, 1, 1};
}

void RectangleTool::Drag(ToolHost& host, Cell at) const {
    ToolState& t = host.Tools();
    if (t.marking) t.rect = RectBetween(t.anchor, at);
}

void RectangleTool::Release(ToolHost& host) const { host.Tools().marking = false; }

void FillTool::Press(ToolHost& host, Cell at) const {
    if (host.SquareOffered()) host.FillFrom(at);
}
