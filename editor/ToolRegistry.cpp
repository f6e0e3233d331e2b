/*
 * Keeps the map tools in one constant table and finds a row by tool or by key. The tool objects
 * and the table live as long as the program, so the references and pointers handed out stay valid.
 */
#include "editor/ToolRegistry.h"

#include <array>

#include "editor/MapToolKinds.h"

namespace {
const BrushTool brush;
const RectangleTool rectangle;
const FillTool fill;

const std::array<ToolEntry, 4> kTools = {{
    {Tool::Select, "Zaznaczanie", 'S', "&Select\tS", "Zaznaczanie (S): pole, kwadrat, obiekt",
     "Klik wybiera pole albo obiekt, przeciąganie przesuwa obiekt albo koniec zasięgu", 0, nullptr},
    {Tool::Brush, "Pędzel", 'B', "&Brush\tB", "Pędzel (B): maluje kwadratem z listy",
     "Przeciąganie maluje każde mijane pole kwadratem wybranym z listy", 1, &brush},
    {Tool::Rectangle, "Prostokąt", 'R', "R&ectangle select\tR", "Zaznaczanie prostokąta (R): Ctrl+C kopiuje, Ctrl+V wkleja",
     "Przeciąganie zaznacza prostokąt pól; Escape go usuwa", 2, &rectangle},
    {Tool::Fill, "Wypełnianie", 'F', "&Fill\tF", "Wypełnianie (F): obszar takich samych kwadratów albo prostokąt",
     "Klik wypełnia obszar takich samych kwadratów albo zaznaczony prostokąt", 3, &fill},
}};
}  // namespace

std::span<const ToolEntry> MapToolEntries() { return kTools; }

// A tool with no row gets the first one, Select, whose null behaviour callers must check for.
const ToolEntry& ToolEntryFor(Tool tool) {
    for (const ToolEntry& entry : kTools)
        if (entry.tool == tool) return entry;
    return kTools.front();
}

// Compares the code exactly: 'B' finds the brush, 'b' gives null.
const ToolEntry* ToolEntryForKey(int key) {
    for (const ToolEntry& entry : kTools)
        if (entry.key == key) return &entry;
    return nullptr;
}
