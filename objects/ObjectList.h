// The current level's objects: selection, presses and the per-cycle update-and-draw walk.
#pragma once

#include <cstdint>
#include <string>

struct ObjectList {
    std::string widgetName;
    int32_t selectedOffset = -1;

    void SetWidgetName(const std::string& name);
    void ClearSelection();
    int ClickAt(int x, int y);
    void UpdateAndDraw();
    // The selected object's kind and place ("pająk: x 71, y 4–14"), or empty without one.
    std::string DescribeSelection();
};
extern ObjectList objectList;
