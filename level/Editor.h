// The editor screen: its two widgets, the drawing of one redraw cycle and the routing of input.
#pragma once

int LevelClick(int x, int y, int code);
int SquaresListClick(int x, int y, int code);
// The level the left (-1) or right (+1) key leads to from `level`, or -1 for none.
int NextLevel(int level, int direction);
// Creates the two widgets and sizes the banks and tables, as at start-up.
void BuildWidgets();
// One redraw cycle's drawing: objects, both cursors and Compose while the cartridge is usable.
void DrawFrame();
