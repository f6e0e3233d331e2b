// The status bar's fields: the level, the tool, the place under the pointer, the last notice.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/SharedUse.h"
#include "editor/Translate.h"
#include "level/ScreenLayout.h"
#include "rom/CartridgeLayout.h"

// Puts " | " between two parts, so an empty field leaves no doubled separator: with level, tool
// and unsaved filled it gives "level | tool | unsaved". The array fixes the order.
std::string EditorSession::StatusText() {
    const StatusFields fields = Status();
    std::string text;
    for (const std::string* part : {&fields.level, &fields.tool, &fields.place, &fields.notice, &fields.unsaved}) {
        if (part->empty()) continue;
        if (!text.empty()) text += " | ";
        text += *part;
    }
    return text;
}

EditorSession::StatusFields EditorSession::Status() {
    // Returns before the level, the map or the cartridge is read, with just the level field
    // filled, so StatusText shows that message alone.
    if (!Usable()) return {Localized("Brak otwartego pliku"), {}, {}, {}, {}};
    const LevelState& level = st_.level;
    StatusFields fields;
    fields.level = Localized("Plansza") + " " + std::to_string(level.level) + " (" + std::to_string(0) + "-" +
                   std::to_string(layout::kLevelCount - 1) + ")";
    fields.tool = Localized(ToolName(st_.tools.tool));
    std::string& text = fields.place;
    int px, py;
    view_.widgets.GetPointerInWidget(kMapWidget, st_.pointer, px, py);
    const Widget* map = view_.widgets.Find(kMapWidget);
    const PointerState& pointer = st_.pointer;
    // Half-open on both axes: with the map at x 100 and a view 200 wide, 100 to 299 lie over it.
    // Without a map widget the null test ends the condition first.
    const bool overMap = map && pointer.x >= map->x && pointer.x < map->x + map->viewWidth && pointer.y >= map->y &&
                         pointer.y < map->y + map->viewHeight;
    unsigned cell;
    // The sign tests come before the division, which rounds toward zero: a px of -1 would
    // otherwise pass as column 0. cell is read further down only where CellAddress has returned
    // true.
    if (overMap && px >= 0 && py >= 0 && level.CellAddress(px / kSquareSize, py / kSquareSize, cell)) {
        const int square = doc_.cart.rom.ReadByte(level.header.mapBank, cell);
        text += Localized("pole") + " " + std::to_string(px / kSquareSize) + ", " + std::to_string(py / kSquareSize) + ": " +
                Localized("kwadrat") + " " +
                std::to_string(square) + " | ";
    }
    // Added whether or not the pointer is over the map, which is why the part before it may end in
    // a separator.
    text += Localized("zaznaczone pole") + " " + std::to_string(level.selectedX) + ", " + std::to_string(level.selectedY);
    if (const std::optional<CellRect>& rect = st_.tools.rect) {
        text += " | " + Localized("prostokąt") + " " + std::to_string(rect->width) + " × " + std::to_string(rect->height);
    }
    // A negative result means no square to report. Otherwise CellsHolding reads the whole map to
    // count its cells.
    if (const int square = SquareUnderPointer(); square >= 0) {
        text += " | " + Localized("kwadrat") + " " + std::to_string(square) + ": " +
                CellCount(CellsHolding(doc_.cart.rom, level.header, square)) + " " + Localized("na tej planszy");
    }
    if (const std::optional<Cell> at = CellUnderPointer(); at && st_.tools.stamp &&
        PlaceBlock(*st_.tools.stamp, *at, level.header.width, level.header.height).cut) {
        text += " | " + Localized("blok wystaje poza mapę: ta część zostanie pominięta");
    }
    // Null for a tool without a behaviour class, such as Select; an empty text from the tool adds
    // no separator.
    if (const MapTool* tool = ToolInUse()) {
        if (const std::string own = tool->StatusText(st_.tools); !own.empty()) text += " | " + own;
    }
    if (const std::string object = SelectedObjectText(); !object.empty()) {
        text += " | " + object;
    }
    fields.notice = notice_;
    if (HasUnsavedEdits()) fields.unsaved = Localized("niezapisane zmiany");
    return fields;
}

// Splits at the first colon and looks up just the words before it, since the values after it vary:
// "name: 12" becomes the translation of "name" followed by ": 12". A description with no colon is
// returned as it is.
std::string EditorSession::SelectedObjectText() const {
    const std::string described = st_.objects.DescribeSelection(doc_.cart.rom, st_.level.header);
    const size_t colon = described.find(':');
    if (colon == std::string::npos) return described;
    return Localized(described.substr(0, colon).c_str()) + described.substr(colon);
}
