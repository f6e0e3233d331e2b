// The map tools, each registered once: its name in the status bar, its key, its menu item, the
// tool strip's tip and which icon the strip draws. The menus, the tool strip, the keys and the
// status bar all read this table.
#pragma once

#include <span>

#include "editor/ViewState.h"

struct ToolEntry {
    Tool tool;
    const char* name;      // as the status bar names it
    char key;              // the single key that chooses it
    const char* menuText;  // Edit menu item, with its mnemonic and key
    const char* tip;       // the tool strip's tip
    int icon;              // the tool strip's icon, in the order of the entries
};

std::span<const ToolEntry> MapToolEntries();
const ToolEntry& ToolEntryFor(Tool tool);
// The tool whose key this is, or null.
const ToolEntry* ToolEntryForKey(int key);
