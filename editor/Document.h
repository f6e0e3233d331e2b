// One cartridge and its editing state: the banks and whether they are usable, the journal of
// edits, the console's tiles and palette, the level shown, the selected cell and square, the
// objects' selection and grab, and the pointer. Every byte written into the cartridge (an
// edit, an undo, a redo) is announced to the listeners, the views, as the byte it changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "editor/EditJournal.h"
#include "editor/MapTools.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "widgets/WidgetSet.h"

// The map tools: Select (cells, squares and objects, as always), a brush, a rectangle selection
// and a fill; keys S, B, R and F.
enum class Tool { Select, Brush, Rectangle, Fill };

// Which tool is in use and what it holds between presses.
struct ToolState {
    Tool tool = Tool::Select;
    bool grid = false;       // cell lines drawn over the map
    bool stroking = false;   // a brush stroke under way, last at `last`
    Cell last{0, 0};
    bool marking = false;    // a rectangle being dragged out from `anchor`
    Cell anchor{0, 0};
    std::optional<CellRect> rect;  // the marked rectangle, within the map
    std::optional<Block> stamp;    // a pasted block following the pointer until dropped
};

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
    ToolState tools;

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
