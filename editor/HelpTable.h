// The window's menus, keys and mouse actions, described once: the frame builds its menus from
// this table, Help (F1) shows it in the user's language, and the manual page is checked against
// it. The map tools come from ToolRegistry. The texts are the window's source texts (the
// catalogs translate them); every quoted string here goes into the catalogs.
#pragma once

#include <span>
#include <string>
#include <vector>

// What a menu item does; the frame maps each to its handler.
enum class MenuCommand {
    Open, OpenRecent, Save, SaveAs, Play, PlayFromLevel, ExportLevel, ImportLevel, History, Preferences, Exit,
    Undo, Redo, Copy, Paste, ReplaceSquare, Square, Palette, FindUses, MapTools,
    ZoomIn, ZoomOut, ActualSize, Overview, Grid,
    Help, About,
};

enum class MenuItemKind {
    Plain,
    Check,
    Submenu,   // filled by the frame (the recent files)
    ToolItems,  // the map tools' radio items, one per ToolRegistry entry
};

struct MenuItemEntry {
    MenuCommand command;
    int menu;               // index into MenuTitles()
    MenuItemKind kind;
    const char* label;      // as the menu shows it: mnemonic, and the shortcut after a tab
    const char* otherKeys;  // keys that do the same besides the shortcut, or null
    const char* help;       // what it does, one line
    bool separatorBefore;
    bool levelMaps;         // only in builds with the Tiled map library
};

// A key or a mouse action the picture takes without a menu item.
struct InputEntry {
    const char* input;
    const char* help;
};

std::span<const char* const> MenuTitles();
std::span<const MenuItemEntry> MenuItems();
std::span<const InputEntry> KeyEntries();
std::span<const InputEntry> MouseEntries();

// A label without its mnemonic mark and without the shortcut after the tab.
std::string PlainLabel(const std::string& label);
// The shortcut after a label's tab, or empty.
std::string LabelShortcut(const std::string& label);

// One line of Help: the keys or the mouse action, and what it does ("Plik > Otwórz: ...").
struct HelpRow {
    std::string input;
    std::string text;
};
struct HelpSection {
    std::string title;
    std::vector<HelpRow> rows;
};
// The whole help, through Localized (so in the window's language): the menus with their items and
// the map tools, the keys, the mouse. Items of the map library only when `levelMaps`.
std::vector<HelpSection> HelpSections(bool levelMaps);
