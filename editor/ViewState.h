// What one view of a document holds of its own: the level it shows with its tiles and palette,
// the selected cell, square and object, the pointer and the map tool in use.
#pragma once

#include <optional>

#include "editor/MapTools.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "widgets/WidgetSet.h"

// The map tools (editor/ToolRegistry.h describes each).
enum class Tool { Select, Brush, Rectangle, Fill };

// Which tool is in use and what it holds between presses.
struct ToolState {
    Tool tool = Tool::Select;
    bool grid = false;       // cell lines drawn over the map
    bool stroking = false;   // a brush stroke under way, last at `last`
    Cell last{0, 0};
    bool marking = false;    // a rectangle being dragged out from `anchor`
    Cell anchor{0, 0};
    std::optional<CellRect> rect;  // the marked rectangle, within the map
    std::optional<Block> stamp;    // a pasted block following the pointer until dropped
};

struct ViewState {
    ViewState() { tables.AllocateTables(); }

    PatternTables tables;
    LevelState level;
    SquaresList picker;
    ObjectList objects;
    PointerState pointer;
    ToolState tools;
};
