// One cartridge and its editing state: the banks and whether they are usable, the journal of
// edits, the console's tiles and palette, the level shown, the selected cell and square, the
// objects' selection and grab, and the pointer. Every byte written into the cartridge (an
// edit, an undo, a redo) is announced to the listeners, the views, as the byte it changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "editor/EditJournal.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "widgets/WidgetSet.h"

class Document {
public:
    Document();
    // The cartridge's write hook points here.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Cartridge cart;
    EditJournal journal;
    PatternTables tables;
    LevelState level;
    SquaresList picker;
    ObjectList objects;
    PointerState pointer;

    // A change notice: the byte at this bank and offset may hold another value now.
    using Listener = std::function<void(size_t bank, size_t offset)>;
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

    // Everything as a new document has it (zero banks, no usable cartridge); the listeners stay.
    void Reset();

    // Puts the bytes of a journal step back (undo) or again (redo), then announces each.
    void ApplyStep(const JournalStep& step, bool undo);

private:
    // Every write through the address map: into the journal (a write outside a step becomes a
    // step of its own), then announced.
    void Written(size_t bank, size_t offset, uint8_t before, uint8_t after);
    // Keeps what the document derives from the bytes (the level's palette) and tells the listeners.
    void Announce(size_t bank, size_t offset);

    std::vector<Listener> listeners_;
};
