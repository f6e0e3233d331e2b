// The map tools, each registered once: its name in the status bar, its key, its menu item, the
// tool strip's tip, which icon the strip draws, and the class that does its work. The menus, the
// tool strip, the keys, the status bar and the view's input all read this table. A new tool is
// a MapTool class and one row here.
#pragma once

#include <span>

#include "editor/MapTool.h"
#include "editor/ViewState.h"

struct ToolEntry {
    Tool tool;
    const char* name;      // as the status bar names it
    char key;              // the single key that chooses it
    const char* menuText;  // Edit menu item, with its mnemonic and key
    const char* tip;       // the tool strip's tip
    const char* mouse;     // what the left button does on the map with it (Help)
    int icon;              // the tool strip's icon, in the order of the entries
    const MapTool* behaviour;  // null for Select, which the view handles itself
};

std::span<const ToolEntry> MapToolEntries();
const ToolEntry& ToolEntryFor(Tool tool);
// The tool whose key this is, or null.
const ToolEntry* ToolEntryForKey(int key);
