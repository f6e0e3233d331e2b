// The pointer over the picture: presses, drags and releases on the map and the picker, the wheel.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/ToolRegistry.h"
#include "editor/Translate.h"
#include "level/ScreenLayout.h"
#include "widgets/ScrollBar.h"

int EditorSession::MapClick(int x, int y) {
    ToolState& t = st_.tools;
    // Division truncates toward zero, so a point left of or above the map would land in cell 0.
    const bool onCell = x >= 0 && y >= 0 && x / kSquareSize < st_.level.header.width &&
                        y / kSquareSize < st_.level.header.height;
    const Cell at{x / kSquareSize, y / kSquareSize};
    // A stamp is dropped whatever the tool; otherwise the tool in use takes the press.
    if (const MapTool* tool = ToolInUse(); t.stamp || tool) {
        if (!Usable() || !onCell) return 0;
        if (t.stamp) {
            PlaceStamp(at);
        } else {
            tool->Press(*this, at);
        }
        return 0;
    }
    // Objects lie over the map, so they get the press first.
    if (int taken = st_.objects.ClickAt(doc_.cart, st_.level.header, x, y)) return taken;
    if (!onCell) return 0;
    const int column = at.x, row = at.y;
    unsigned cell;
    if (!st_.level.CellAddress(column, row, cell)) return 0;
    st_.level.selectedX = column;
    st_.level.selectedY = row;
    st_.picker.SetSelected(doc_.cart.rom.ReadByte(st_.level.header.mapBank, cell));
    return 0;
}

int EditorSession::PickerClick(int x, int y) {
    if (const int square = st_.picker.SquareAt(st_.level.level, x, y); square >= 0) st_.picker.SetSelected(square);
    // The other tools paint with the square chosen here.
    if (st_.tools.tool != Tool::Select) return 0;
    // Outside the offered squares the current selection is written again, if this level has it;
    // the notice repaints the cell.
    const LevelState& level = st_.level;
    unsigned cell;
    if (level.CellAddress(level.selectedX, level.selectedY, cell) && SelectedSquareOffered()) {
        doc_.cart.rom.WriteByte(level.header.mapBank, cell, st_.picker.selected);
        // The selected cell may have been scrolled away: the user sees where the square went.
        RevealCell(level.selectedX, level.selectedY);
        const std::initializer_list<std::string> where = {std::to_string(st_.picker.selected), std::to_string(level.selectedX),
                                                          std::to_string(level.selectedY)};
        SetNotice(Localized("Wpisano kwadrat %1 w pole %2, %3", where));
        doc_.journal.NameStep(Localized("kwadrat %1 w polu %2, %3", where));
    }
    return 0;
}


void EditorSession::NameDragStep() {
    if (!doc_.journal.StepOpen()) return;
    if (st_.tools.stroking) {
        doc_.journal.NameStep(Localized("pędzel (%1)", {CellCount(long(doc_.journal.OpenStepChanges()))}));
        return;
    }
    const Grab& grab = st_.objects.grab;
    if (!grab.dragging) return;
    // The kind, as the status bar names the selection ("pająk: x 71, y 4–14").
    std::string kind = SelectedObjectText();
    kind = kind.substr(0, kind.find(':'));
    const std::string what = Localized(grab.grabbedPart ? "zakres obiektu" : "przesunięcie obiektu");
    doc_.journal.NameStep(kind.empty() ? what : what + " (" + kind + ")");
}

int EditorSession::SquareUnderPointer() const {
    const Widget* picker = view_.widgets.Find(kPickerWidget);
    const PointerState& p = st_.pointer;
    if (!picker || p.x < picker->x || p.y < picker->y || p.x >= picker->x + picker->viewWidth ||
        p.y >= picker->y + picker->viewHeight) {
        return -1;
    }
    return st_.picker.SquareAt(Level(), p.x - picker->x + picker->scrollX, p.y - picker->y + picker->scrollY);
}


// A press is one step: a square put into the selected cell, or an object drag that lasts
// until the release.
void EditorSession::PointerPress(int x, int y) {
    const AfterPointer after{*this};
    doc_.BeginStep(Level());
    st_.pointer.buttonDown = 1;
    view_.widgets.DispatchMouseDown(x, y, 0);
    st_.pointer.x = x;
    st_.pointer.y = y;
    if (!st_.objects.grab.dragging && !st_.tools.stroking) doc_.EndStep();
}

void EditorSession::PointerRelease(int x, int y) {
    const AfterPointer after{*this};
    st_.pointer.x = x;
    st_.pointer.y = y;
    FollowPointer();
    NameDragStep();
    if (const MapTool* tool = ToolInUse()) tool->Release(*this);
    st_.tools.stroking = st_.tools.marking = false;
    st_.pointer.buttonDown = 0;
    ApplyDrag();  // the button is up: the grab ends
    view_.widgets.ReleaseScrollArrows();
    st_.pointer.x = x;
    st_.pointer.y = y;
    doc_.EndStep();
}

void EditorSession::ApplyDrag() {
    if (!Usable()) return;
    int px, py;
    view_.widgets.GetPointerInWidget(kMapWidget, st_.pointer, px, py);
    st_.objects.ApplyPointer(doc_.cart.rom, st_.level.header, st_.pointer.buttonDown != 0, px, py);
}

void EditorSession::ScrollAlongDrag() {
    const bool dragging = st_.objects.grab.dragging || st_.tools.stroking || st_.tools.marking;
    Widget* map = view_.widgets.Find(kMapWidget);
    if (!st_.pointer.buttonDown || !dragging || !map) return;
    // Past the view's left or right edge the view follows, at most a square a move.
    const int64_t left = map->x, right = int64_t(map->x) + map->viewWidth, px = st_.pointer.x;
    if (px < left) ScrollView(*map, -std::min<int64_t>(left - px, kSquareSize), 0);
    if (px >= right) ScrollView(*map, std::min<int64_t>(px - right + 1, kSquareSize), 0);
}

void EditorSession::PointerMove(int x, int y) {
    const AfterPointer after{*this};
    st_.pointer.x = x;
    st_.pointer.y = y;
    ScrollAlongDrag();
    FollowPointer();
}

void EditorSession::FollowPointer() {
    // A grabbed object follows the pointer as it moves, in the step its press began.
    ApplyDrag();
    ToolState& t = st_.tools;
    const Widget* map = view_.widgets.Find(kMapWidget);
    if (!st_.pointer.buttonDown || !(t.stroking || t.marking) || !Usable() || !map) return;
    // The cell under the pointer, held within the map and the columns the view shows: a drag past
    // the view's side goes on along it as the view scrolls.
    int px, py;
    view_.widgets.GetPointerInWidget(kMapWidget, st_.pointer, px, py);
    const LevelHeader& h = st_.level.header;
    px = std::clamp(px, map->scrollX, map->scrollX + std::max(map->viewWidth - 1, 0));
    const Cell at{std::clamp(px / kSquareSize, 0, std::max(h.width - 1, 0)),
                  std::clamp(py < 0 ? -1 : py / kSquareSize, 0, std::max(h.height - 1, 0))};
    if (const MapTool* tool = ToolInUse()) tool->Drag(*this, at);
}

void EditorSession::PointerWheel(int x, int y, int steps, bool sideways) {
    const AfterPointer after{*this};
    for (Widget& w : view_.widgets.widgets) {
        if (x < w.x || x > w.x + w.viewWidth || y < w.y || y > w.y + w.viewHeight) continue;
        // One square a notch: the map's squares, or the picker's squares with their gap.
        const int64_t square = w.name == kMapWidget ? kSquareSize : st_.picker.Pitch();
        const int64_t delta = -int64_t(steps) * square;
        // A map no higher than its view has only one way to go: the plain wheel takes it sideways.
        if (w.name == kMapWidget && w.contentHeight <= w.viewHeight) sideways = true;
        ScrollView(w, sideways ? delta : 0, sideways ? 0 : delta);
        return;
    }
}
