// Scroll bars beside a widget's view: a horizontal bar with thumb and two arrows under it,
// a vertical bar with two arrows right of it. Only the arrows scroll, 5 pixels per composition.
#pragma once

#include "widgets/WidgetSet.h"

// The scroll-bar step of Compose for one widget; (vx, vy, vw, vh) is where its content blit landed.
void DrawScrollBars(Widget& widget, int vx, int vy, int vw, int vh);
// The arrow step of DispatchMouseDown; true when an arrow took the press.
bool PressScrollArrow(Widget& widget, int px, int py);
