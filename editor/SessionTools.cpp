// The map tools of an editor session: brush strokes, the rectangle selection with copy and paste
// of blocks, the fill, the replace and the eyedropper. Every write goes through the address map
// into the map of the level shown, so the journal and the change notices cover it.
#include <algorithm>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/ToolRegistry.h"
#include "editor/Translate.h"
#include "level/ScreenLayout.h"

namespace {

std::string CellsText(int width, int height) { return std::to_string(width) + " × " + std::to_string(height); }


}  // namespace

// Choosing the tool already in use returns early and so leaves a running stroke alone. A real
// change ends stroke and marking, as their state belongs to the tool just left, while the
// rectangle and the stamp stay for the next tool.
void EditorSession::SetTool(Tool tool) {
    ToolState& t = st_.tools;
    if (t.tool == tool) return;
    t.tool = tool;
    t.stroking = t.marking = false;
    Changed(ViewNotice::Tool);
    Changed(ViewNotice::Status);
}

void EditorSession::SetGrid(bool on) {
    if (st_.tools.grid == on) return;
    st_.tools.grid = on;
    Changed(ViewNotice::Tool);
}

// Tests the view's edges first, then turns the pointer into map pixels: pointer 50, map at 10 and
// scroll 32 give pixel 72, which is divided by kSquareSize. The last test against the header is
// needed because the view can be larger than the map.
std::optional<Cell> EditorSession::CellUnderPointer() const {
    const Widget* map = view_.widgets.Find(kMapWidget);
    const PointerState& p = st_.pointer;
    if (!map || p.x < map->x || p.y < map->y || p.x >= map->x + map->viewWidth || p.y >= map->y + map->viewHeight) {
        return std::nullopt;
    }
    const Cell cell{(p.x - map->x + map->scrollX) / kSquareSize, (p.y - map->y + map->scrollY) / kSquareSize};
    const LevelHeader& h = st_.level.header;
    if (cell.x >= h.width || cell.y >= h.height) return std::nullopt;
    return cell;
}

// A cell counts as soon as one pixel of it shows. The comparisons are strict, so a cell whose
// right edge equals scrollX is out.
bool EditorSession::CellInView(Cell cell) const {
    const Widget* map = view_.widgets.Find(kMapWidget);
    const LevelHeader& h = st_.level.header;
    if (!map || cell.x < 0 || cell.y < 0 || cell.x >= h.width || cell.y >= h.height) return false;
    const int left = cell.x * kSquareSize, top = cell.y * kSquareSize;
    return left + kSquareSize > map->scrollX && left < map->scrollX + map->viewWidth &&
           top + kSquareSize > map->scrollY && top < map->scrollY + map->viewHeight;
}

// A cell for which CellAddress finds no address is passed over without a notice.
void EditorSession::WriteCell(Cell cell, uint8_t square) {
    unsigned address;
    if (st_.level.CellAddress(cell.x, cell.y, address)) doc_.cart.rom.WriteByte(st_.level.header.mapBank, address, square);
}

// Gathers neighbouring addresses into one WriteBytes call: cells at 100, 101, 102 and 200 become a
// write of three bytes at 100 and one of a single byte at 200. The order given is kept, so when a
// cell occurs twice the later square wins.
void EditorSession::WriteCells(const std::vector<std::pair<Cell, uint8_t>>& cells) {
    std::vector<uint8_t> run;
    unsigned start = 0;
    const auto write = [&] {
        if (!run.empty()) doc_.cart.rom.WriteBytes(st_.level.header.mapBank, start, run.data(), run.size());
        run.clear();
    };
    for (const auto& [cell, square] : cells) {
        unsigned address;
        if (!st_.level.CellAddress(cell.x, cell.y, address)) continue;
        // Any address other than the one right after the run ends it, a repeated or lower one
        // included. The run must go out before start is replaced below.
        if (!run.empty() && address != start + run.size()) write();
        if (run.empty()) start = address;
        run.push_back(square);
    }
    // The loop writes a run when the next one begins, so the last is still waiting here; with no
    // cells this does nothing.
    write();
}

bool EditorSession::SelectedSquareOffered() {
    // A selection made on a level with more squares stays, but only squares this level has are written.
    if (st_.picker.selected <= SquaresList::MaxSquareIndex(Level())) return true;
    SetNotice(Localized("Ta plansza nie ma kwadratu %1", {std::to_string(st_.picker.selected)}));
    return false;
}

void EditorSession::PaintStroke(Cell to) {
    ToolState& t = st_.tools;
    // Between two pointer positions every cell is painted, so a fast stroke leaves no gap; only
    // what the view shows, so nothing changes out of sight.
    for (const Cell cell : CellsOnLine(t.last, to)) {
        // The view test is made per cell, so a stroke that leaves the view and returns still
        // paints the visible part of its line.
        if (CellInView(cell)) WriteCell(cell, st_.picker.selected);
    }
    // Moves on even when no cell was written, so that the next segment starts where the pointer
    // really was.
    t.last = to;
}

const MapTool* EditorSession::ToolInUse() const { return ToolEntryFor(st_.tools.tool).behaviour; }

// A click inside the selected rectangle fills all of it, whatever squares it holds; a click
// elsewhere fills the area FloodFillCells finds from that cell. Unlike ReplaceSquare, this opens
// and closes no journal step itself.
void EditorSession::FillFrom(Cell cell) {
    const LevelHeader& h = st_.level.header;
    const ToolState& t = st_.tools;
    std::vector<Cell> cells;
    if (t.rect && t.rect->Contains(cell.x, cell.y)) {
        cells = RectCells(*t.rect);
    } else {
        // The map read once: the search asks about every cell of the area and its edge.
        std::vector<uint8_t> map(size_t(std::max(h.width, 0)) * size_t(std::max(h.height, 0)));
        // Reads the map as width times height consecutive bytes. Negative sizes were raised to 0
        // for the buffer, as a conversion to size_t would make them huge.
        doc_.cart.rom.ReadBytes(h.mapBank, unsigned(h.mapAddress), map.data(), map.size());
        cells = FloodFillCells(h.width, h.height, map, cell);
    }
    {
        std::vector<std::pair<Cell, uint8_t>> squares;
        squares.reserve(cells.size());
        for (const Cell c : cells) squares.emplace_back(c, uint8_t(st_.picker.selected));
        // Lives until the inner block closes, so the batch is over before the notice is set and
        // the step named.
        DocumentBatch batch(doc_);
        WriteCells(squares);
    }
    SetNotice(Localized("Wypełniono %1 kwadratem %2", {CellCount(long(cells.size())), std::to_string(st_.picker.selected)}));
    doc_.journal.NameStep(Localized("wypełnienie (%1)", {CellCount(long(cells.size()))}));
}

// Needs a stamp to be set, as it is dereferenced unchecked. The stamp is not cleared here, so the
// same block can be put down again.
void EditorSession::PlaceStamp(Cell topLeft) {
    const LevelHeader& h = st_.level.header;
    const Block& block = *st_.tools.stamp;
    const Placement placed = PlaceBlock(block, topLeft, h.width, h.height);
    {
        DocumentBatch batch(doc_);
        WriteCells(placed.cells);
    }
    SetNotice(Localized("Położono blok %1 w polu %2, %3",
                        {CellsText(block.width, block.height), std::to_string(topLeft.x), std::to_string(topLeft.y)}));
    // Wraps the notice set just above, taken from notice_, so the two calls must stay in this
    // order.
    if (placed.cut) SetNotice(Localized("%1; część poza mapą pominięto", {notice_}));
    doc_.journal.NameStep(Localized("blok %1", {CellsText(block.width, block.height)}));
}

// Drops a held stamp, or else picks up the square under the pointer; one press does not do both.
// PointerMove runs first because CellUnderPointer reads the stored position rather than x and y.
void EditorSession::PointerRightPress(int x, int y) {
    const AfterPointer after{*this};
    PointerMove(x, y);
    ToolState& t = st_.tools;
    if (t.stamp) {
        t.stamp.reset();
        SetNotice({});
        return;
    }
    // While a button is held nothing is picked, so the selected square does not change in the
    // middle of a stroke.
    if (!Usable() || st_.pointer.buttonDown) return;
    const std::optional<Cell> cell = CellUnderPointer();
    unsigned address;
    if (!cell || !st_.level.CellAddress(cell->x, cell->y, address)) return;
    st_.picker.SetSelected(doc_.cart.rom.ReadByte(st_.level.header.mapBank, address));
    RevealSquare(st_.picker.selected);
}

// Lets go of one thing per call, in the order object drag, stamp, rectangle. A rectangle still
// being marked is kept.
void EditorSession::Escape() {
    const AfterPointer after{*this};
    ToolState& t = st_.tools;
    // An object drag let go: the object goes back where the press found it, and no step stays.
    // A grab not yet moved ends too, so that the held button no longer moves the object.
    if (st_.objects.grab.dragging && !ChangeOpen()) {
        st_.objects.grab.dragging = 0;
        if (doc_.journal.StepOpen()) {
            // With no step open there are no recorded changes to take back, and ending the grab is
            // enough.
            const std::vector<ByteChange> changes = doc_.journal.DropStep();
            doc_.ApplyStep(JournalStep{Level(), changes, {}}, true);
        }
        SetNotice(Localized("Przeciąganie przerwane"));
        return;
    }
    if (t.stamp) {
        t.stamp.reset();
        SetNotice({});
    } else if (!t.marking) {
        t.rect.reset();
    }
}

// Without a rectangle the selected cell is copied as a 1 × 1 block. A cell with no address gives 0
// instead of being left out, as a missing entry would shift the squares after it.
std::string EditorSession::Copy() {
    if (!Usable()) return {};
    const LevelState& level = st_.level;
    const CellRect rect = st_.tools.rect.value_or(CellRect{level.selectedX, level.selectedY, 1, 1});
    Block block{rect.width, rect.height, {}};
    for (const Cell cell : RectCells(rect)) {
        unsigned address;
        block.squares.push_back(level.CellAddress(cell.x, cell.y, address)
                                    ? doc_.cart.rom.ReadByte(level.header.mapBank, address)
                                    : 0);
    }
    SetNotice(Localized("Skopiowano blok %1", {CellsText(block.width, block.height)}));
    return BlockToText(block);
}

// Writes nothing to the map: the block becomes the stamp that PlaceStamp puts down later. Each
// refusal returns before the stamp is assigned, so an earlier one survives a failed paste.
bool EditorSession::Paste(const std::string& text) {
    if (!Usable()) return false;
    Block block;
    std::string error;
    if (!BlockFromText(text, block, error)) {
        SetNotice(error);
        return false;
    }
    // One square above the level's highest index refuses the whole block, and the notice lists
    // those found, as in "40, 41".
    if (const std::vector<int> missing = SquaresNotOffered(block, SquaresList::MaxSquareIndex(Level())); !missing.empty()) {
        std::string squares;
        for (size_t i = 0; i < missing.size(); ++i) squares += (i ? ", " : "") + std::to_string(missing[i]);
        SetNotice(Localized("Ta plansza nie ma kwadratów z bloku: %1", {squares}));
        return false;
    }
    SetNotice(Localized("Blok %1: kliknij mapę, by go położyć; Esc lub prawy przycisk go odrzuca", {CellsText(block.width, block.height)}));
    st_.tools.stamp = std::move(block);
    return true;
}

// Changes every map cell equal to the selected one and returns how many. An open step refuses the
// call, because it begins and ends one of its own.
int EditorSession::ReplaceSquare() {
    if (!Usable() || doc_.journal.StepOpen() || !SelectedSquareOffered()) return 0;
    const LevelState& level = st_.level;
    const LevelHeader& h = level.header;
    unsigned address;
    if (!level.CellAddress(level.selectedX, level.selectedY, address)) return 0;
    // Kept as a value because the loop overwrites the selected cell too; reading it again there
    // would change what is searched for. If both squares are equal, the cells are still counted.
    const uint8_t from = doc_.cart.rom.ReadByte(h.mapBank, address), to = st_.picker.selected;
    int count = 0;
    doc_.BeginStep(Level());
    {
        // The batch closes with this block, before the step is named and ended.
        DocumentBatch batch(doc_);
        for (const Cell cell : RectCells(CellRect{0, 0, h.width, h.height})) {
            if (level.CellAddress(cell.x, cell.y, address) && doc_.cart.rom.ReadByte(h.mapBank, address) == from) {
                doc_.cart.rom.WriteByte(h.mapBank, address, to);
                ++count;
            }
        }
    }
    doc_.journal.NameStep(Localized("zamiana kwadratu %1 na %2 (%3)", {std::to_string(from), std::to_string(to), CellCount(count)}));
    doc_.EndStep();
    SetNotice(Localized(count == 1 ? "Zamieniono kwadrat %1 na %2 w %3 polu" : "Zamieniono kwadrat %1 na %2 w %3 polach",
                        {std::to_string(from), std::to_string(to), std::to_string(count)}));
    return count;
}

// Draws from the bottom up: the rectangle's frame, the tool's preview, then the stamp with its own
// frame. PlaceBlock is the call PlaceStamp uses too, so the preview shows the cells a click would
// write.
void EditorSession::DrawToolMarks() {
    const ToolState& t = st_.tools;
    if (t.rect) view_.DrawCellsFrame(t.rect->x, t.rect->y, t.rect->width, t.rect->height);
    if (const MapTool* tool = ToolInUse()) tool->Preview(*this);
    if (!t.stamp) return;
    const std::optional<Cell> at = CellUnderPointer();
    if (!at) return;
    const LevelHeader& h = st_.level.header;
    const Placement placed = PlaceBlock(*t.stamp, *at, h.width, h.height);
    for (const auto& [cell, square] : placed.cells) {
        if (CellInView(cell)) view_.DrawSquare(kMapWidget, square, kSquareSize * cell.x, kSquareSize * cell.y, true);
    }
    // Clipped to the map: a block 4 wide placed 2 columns before the right edge gets a frame 2
    // wide.
    const CellRect shown = ClipCells(CellRect{at->x, at->y, t.stamp->width, t.stamp->height}, h.width, h.height);
    if (!shown.Empty()) view_.DrawCellsFrame(shown.x, shown.y, shown.width, shown.height);
}
