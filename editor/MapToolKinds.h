// The map tools besides Select (cells, squares and objects, handled by the view itself).
#pragma once

#include "editor/MapTool.h"

class BrushTool final : public MapTool {
public:
    void Press(ToolHost& host, Cell at) const override;
    void Drag(ToolHost& host, Cell at) const override;
    void Release(ToolHost& host) const override;
};

class RectangleTool final : public MapTool {
public:
    void Press(ToolHost& host, Cell at) const override;
    void Drag(ToolHost& host, Cell at) const override;
    void Release(ToolHost& host) const override;
};

class FillTool final : public MapTool {
public:
    void Press(ToolHost& host, Cell at) const override;
};
