#include "widgets/ScrollBar.h"
// STUB
void DrawScrollBars(Widget&, int, int, int, int) {}
bool PressScrollArrow(Widget&, int, int) { return false; }
