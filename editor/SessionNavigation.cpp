// Showing levels, scrolling the views to what they must show, and the redraw cycle.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "level/LevelLoader.h"
#include "level/ScreenLayout.h"
#include "objects/KindTable.h"
#include "widgets/ScrollBar.h"

namespace {
// Scrolls a view the least that shows the whole of a square at content pixel (x, y).
void Reveal(Widget* w, int64_t x, int64_t y) {
    if (!w) return;
    const auto into = [](int64_t start, int64_t scroll, int64_t view) -> int64_t {
        if (start < scroll) return start - scroll;
        if (start + kSquareSize > scroll + view) return std::max<int64_t>(start + kSquareSize - (scroll + view), 0);
        return 0;
    };
    ScrollView(*w, into(x, w->scrollX, w->viewWidth), into(y, w->scrollY, w->viewHeight));
}
}  // namespace


void EditorSession::ScrollMapTo(int contentX) {
    Widget* map = view_.widgets.Find(kMapWidget);
    if (map) ScrollView(*map, int64_t(contentX) - map->viewWidth / 2 - map->scrollX, 0);
    NoteScroll();
}

void EditorSession::RevealCell(int x, int y) {
    Reveal(view_.widgets.Find(kMapWidget), int64_t(x) * kSquareSize, int64_t(y) * kSquareSize);
}

void EditorSession::RevealSquare(int square) {
    const SquaresList& p = st_.picker;
    if (p.columns <= 0) return;
    Reveal(view_.widgets.Find(kPickerWidget), int64_t(p.Pitch()) * (square % p.columns),
           int64_t(p.Pitch()) * (square / p.columns));
}

void EditorSession::DrawFrame() {
    Document& d = doc_;
    WidgetSet& widgets = view_.widgets;
    // Each step may meet damaged data and report it, which stops the rest of the cycle.
    // The cycle paints; drags are applied as the pointer moves, never here.
    if (d.cart.usable) view_.PaintHeld();
    if (d.cart.usable) DrawObjects();
    // The grid lies under the cursors, the marks of the map tools over them.
    if (d.cart.usable && st_.tools.grid) view_.DrawGrid();
    if (d.cart.usable) view_.DrawListCursor();
    if (d.cart.usable) view_.DrawCellCursor();
    if (d.cart.usable) DrawToolMarks();
    if (d.cart.usable) widgets.Compose(st_.pointer);
    // A held scroll arrow or thumb moves the view as the picture is composed.
    NoteScroll();
}

void EditorSession::DrawObjects() {
    st_.objects.Draw(doc_.cart, st_.level.header, view_.MapCanvas());
}

bool EditorSession::PaintLevelPicture(int n, bool withObjects) {
    if (!LoadLevel(n)) return false;
    view_.ShowMap();
    st_.objects.ClearSelection();
    Widget* map = view_.widgets.Find(kMapWidget);
    const LevelHeader& header = st_.level.header;
    if (!withObjects || !map || header.width <= 0 || header.height <= 0) return true;
    // The cycle draws objects into the view alone; drawn to stay they reach the whole content.
    view_.widgets.SetPersistentDrawing(*map);
    DrawObjects();
    view_.widgets.SetTransientDrawing(*map);
    return Usable();
}

bool EditorSession::LoadLevel(int n) { return ::LoadLevel(doc_.cart, st_.tables, KindSpriteLoads(), st_.level, n); }

void EditorSession::ShowLevel(int n) {
    // A load stopped by damaged data leaves the rest as it was.
    if (!LoadLevel(n)) return;
    doc_.editedLevel = n;
    view_.Show();
    // The picker keeps its place from the level shown before, which may lie past this level's
    // squares and leave it looking empty: it comes back within them, to the selected square.
    if (Widget* picker = view_.widgets.Find(kPickerWidget)) ScrollView(*picker, 0, 0);
    if (st_.picker.selected <= SquaresList::MaxSquareIndex(n)) RevealSquare(st_.picker.selected);
    st_.objects.ClearSelection();
    SetNotice({});
    // Cells of one level mean nothing on another; a stamp was checked against the squares it offers.
    ToolState& t = st_.tools;
    t.rect.reset();
    t.stamp.reset();
    t.stroking = t.marking = false;
    Changed(ViewNotice::Level);
    NoteScroll();
}

// Without a usable cartridge the keys have no level to show, and a load would only report again.
void EditorSession::StepLevel(int direction) {
    const int n = NextLevel(Level(), direction);
    if (n >= 0 && Usable()) ShowLevel(n);
}

void EditorSession::JumpLevel(int delta) {
    const int n = JumpTarget(Level(), delta);
    if (n != Level() && Usable()) ShowLevel(n);
}
