// Scroll bars beside a widget's view: a horizontal bar with thumb and two arrows under it,
// a vertical bar with two arrows right of it. A held arrow scrolls 5 pixels per composition, a
// press on the trough pages the view, and the horizontal thumb follows the pointer while held.
#pragma once

#include "widgets/WidgetSet.h"

// The scroll-bar step of Compose for one widget onto the screen; (vx, vy, vw, vh) is where its
// content blit landed, and a held thumb follows the pointer's x.
void DrawScrollBars(ScreenWrites& screen, int pointerX, Widget& widget, int vx, int vy, int vw, int vh);
// The scroll-bar step of DispatchMouseDown; true when an arrow, the thumb or a trough took the press.
bool PressScrollBar(Widget& widget, int px, int py);
// Moves the view by (dx, dy) pixels, never before the content's start nor past its end.
void ScrollView(Widget& widget, int64_t dx, int64_t dy);
