#include "editor/Document.h"

#include <algorithm>

#include "level/LevelLoader.h"

Document::Document() {
    cart.rom.AllocateBanks();
    tables.AllocateTables();
    cart.rom.writeHook = [this](size_t bank, size_t offset, uint8_t before, uint8_t after) {
        Written(bank, offset, before, after);
    };
}

void Document::Reset() {
    for (auto& bank : cart.rom.banks) std::fill(bank.begin(), bank.end(), uint8_t(0));
    cart.usable = false;
    journal.Clear();
    // The cache of drawn tiles keeps its memory, emptied: made anew for every cartridge it would
    // cost half a megabyte zeroed each time (the fuzz targets start a session afresh per input).
    std::vector<PatternTables::DrawnTile> drawn = std::move(tables.drawnTiles);
    std::fill(drawn.begin(), drawn.end(), PatternTables::DrawnTile{});
    tables = PatternTables{};
    tables.AllocateTables();
    tables.drawnTiles = std::move(drawn);
    level = LevelState{};
    picker = SquaresList{};
    objects = ObjectList{};
    pointer = PointerState{};
    tools = ToolState{};
}

void Document::Written(size_t bank, size_t offset, uint8_t before, uint8_t after) {
    if (journal.StepOpen()) {
        journal.Record(bank, offset, before, after);
    } else {
        journal.BeginStep(level.level);
        journal.Record(bank, offset, before, after);
        journal.EndStep();
    }
    // A byte written again with its own value changes nothing the views show (drags do this
    // every cycle).
    if (before != after) Announce(bank, offset);
}

void Document::Announce(size_t bank, size_t offset) {
    if (level.HoldsPaletteByte(cart.rom, bank, offset)) LoadPalette(cart.rom, level.header, tables);
    for (const Listener& listener : listeners_) listener(bank, offset);
}

// Undo writes each step's bytes back in reverse order, redo in the order they were made; the
// notices follow, once every byte holds its final value.
void Document::ApplyStep(const JournalStep& step, bool undo) {
    const size_t count = step.changes.size();
    for (size_t i = 0; i < count; ++i) {
        const ByteChange& change = step.changes[undo ? count - 1 - i : i];
        cart.rom.PutBankByte(change.bank, change.offset, undo ? change.before : change.after);
    }
    if (!cart.usable) return;
    for (const ByteChange& change : step.changes) Announce(change.bank, change.offset);
}
