// The tool bar's icons, drawn at start-up: the program ships no icon theme of its own.
#pragma once

#include <wx/bitmap.h>

enum class ToolIcon { Select, Brush, Rectangle, Fill, Grid };

wxBitmap DrawToolIcon(ToolIcon icon);
