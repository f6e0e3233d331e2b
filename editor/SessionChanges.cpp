// The square and palette commands of an editor session: the bytes their dialogs change, written
// live through the address map and kept or put back as one step.
#include <algorithm>
#include <utility>

#include "editor/EditorSession.h"
#include "editor/MapTools.h"
#include "editor/SharedUse.h"
#include "editor/Translate.h"

namespace {
// Neither argument is checked here; a negative one would wrap to a huge unsigned address, so range
// checks belong to the callers that write.
unsigned SquareByteAddress(const LevelHeader& h, int square, int index) {
    return unsigned(h.squaresAddress) + kSquareBytes * unsigned(square) + unsigned(index);
}
// Index 0 is not the byte at paletteAddress but the one kPaletteFirstByte further on.
unsigned PaletteByteAddress(const LevelHeader& h, int index) { return unsigned(h.paletteAddress) + kPaletteFirstByte + unsigned(index); }
}  // namespace

// On true a journal step and a hold on repaints stay open until EndChange, which must follow; on
// false nothing was opened.
bool EditorSession::BeginSquareChange(int square) {
    const LevelHeader& h = st_.level.header;
    // A step already open would mix its bytes with the dialog's, and cancelling the dialog would
    // then take back both.
    if (!Usable() || ChangeOpen() || doc_.journal.StepOpen()) return false;
    if (square < 0 || square > SquaresList::MaxSquareIndex(Level())) {
        const std::string text = Localized("Ta plansza nie ma kwadratu %1.", {std::to_string(square)});
        doc_.cart.ShowMessageBox("Kwadrat", text.c_str());
        return false;
    }
    // Checked once here for the whole square, because SetSquareByte tests only the index before it
    // writes.
    if (!SquareInBank(doc_.cart.rom, h, square)) {
        const std::string text = Localized("Kwadrat %1 nie leży w całości w banku planszy, więc nie można go zmienić.",
                                           {std::to_string(square)});
        doc_.cart.ShowMessageBox("Kwadrat", text.c_str());
        return false;
    }
    change_ = Change::Square;
    changedSquare_ = square;
    doc_.BeginStep(Level());
    // A dialog writes byte by byte: the view paints them together at the next cycle.
    view_.HoldRepaints();
    return true;
}

bool EditorSession::BeginPaletteChange() {
    if (!Usable() || ChangeOpen() || doc_.journal.StepOpen()) return false;
    if (!PaletteInBank(doc_.cart.rom, st_.level.header)) {
        doc_.cart.ShowMessageBox("Paleta", "Paleta planszy nie leży w całości w banku planszy, więc nie można jej zmienić.");
        return false;
    }
    change_ = Change::Palette;
    doc_.BeginStep(Level());
    view_.HoldRepaints();
    return true;
}

// Calls outside a square change are ignored, so no byte is written without the step that can take
// it back.
void EditorSession::SetSquareByte(int index, uint8_t value) {
    if (change_ != Change::Square || index < 0 || index >= int(kSquareBytes)) return;
    const LevelHeader& h = st_.level.header;
    doc_.cart.rom.WriteByte(h.squaresBank, SquareByteAddress(h, changedSquare_, index), value);
}

void EditorSession::PaintSquareTiles(Cell from, Cell to, uint8_t tile) {
    if (change_ != Change::Square) return;
    // A pointer far beyond the dialog must not make a line of millions of places.
    const auto near = [](Cell c) { return Cell{std::clamp(c.x, -256, 259), std::clamp(c.y, -256, 259)}; };
    // Places outside the 4 by 4 square are skipped one by one, so a stroke may start outside and
    // still paint what it crosses: from (-1, 1) to (2, 1) it sets bytes 4, 5 and 6.
    for (const Cell place : CellsOnLine(near(from), near(to))) {
        if (place.x < 0 || place.y < 0 || place.x > 3 || place.y > 3) continue;
        const int index = 4 * place.y + place.x;
        if (SquareByte(changedSquare_, index) != tile) SetSquareByte(index, tile);
    }
}

uint8_t EditorSession::SquareByte(int square, int index) const {
    const LevelHeader& h = st_.level.header;
    return uint8_t(doc_.cart.rom.ReadByte(h.squaresBank, SquareByteAddress(h, square, index)));
}

void EditorSession::SetPaletteByte(int index, uint8_t value) {
    if (change_ != Change::Palette || index < 0 || index >= kPaletteBytes) return;
    const LevelHeader& h = st_.level.header;
    doc_.cart.rom.WriteByte(h.paletteBank, PaletteByteAddress(h, index), value);
}

uint8_t EditorSession::PaletteByte(int index) const {
    const LevelHeader& h = st_.level.header;
    return uint8_t(doc_.cart.rom.ReadByte(h.paletteBank, PaletteByteAddress(h, index)));
}

void EditorSession::EndChange(bool keep) {
    if (!ChangeOpen()) return;
    // Cleared first, so the change counts as closed on both paths below; the local copy still
    // tells which kind it was.
    const Change ended = std::exchange(change_, Change::None);
    // The destructor releases the repaints on either return, after the step is ended or the old
    // bytes are back.
    const struct Released {
        LevelView& view;
        ~Released() { view.ReleaseRepaints(); }
    } released{view_};
    if (keep) {
        // Counted while the step is still open; EndStep comes last for the same reason, after the
        // naming.
        const bool changed = doc_.journal.OpenStepChanges() > 0;
        if (ended == Change::Square) {
            const std::string square = std::to_string(changedSquare_);
            doc_.journal.NameStep(Localized("kwadrat %1", {square}));
            SetNotice(Localized(changed ? "Zmieniono kwadrat %1" : "Kwadrat %1 bez zmian", {square}));
        } else {
            doc_.journal.NameStep(Localized("paleta planszy"));
            SetNotice(Localized(changed ? "Zmieniono paletę planszy" : "Paleta planszy bez zmian"));
        }
        doc_.EndStep();
        return;
    }
    // Cancelling takes the step out of the journal, then applies its changes in the undo
    // direction, so the old bytes return.
    const std::vector<ByteChange> changes = doc_.journal.DropStep();
    doc_.ApplyStep(JournalStep{Level(), changes, {}}, true);
}
