#include "level/Editor.h"
// STUB
int LevelClick(int, int, int) { return 0; }
int SquaresListClick(int, int, int) { return 0; }
int NextLevel(int, int) { return -1; }
void BuildWidgets() {}
void DrawFrame() {}
