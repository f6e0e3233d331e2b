// The demo cartridge, patched, then edited as the window edits it, with the edits' invariants
// checked (a violation aborts, so libFuzzer reports it):
//   - a redraw cycle changes no byte, except, while a drag is under way, bytes of the dragged
//     object's parameter record;
//   - a save followed by a load gives the same banks;
//   - undoing every step gives back exactly the banks that were loaded, and redoing those steps
//     the banks before the undo.
// The input's layout: fuzz/EditInput.h.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/EditJournal.h"
#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "fuzz/EditInput.h"
#include "level/LevelState.h"
#include "level/ScreenLayout.h"
#include "objects/Enemy.h"
#include "objects/KindTable.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

namespace {

using namespace edit_input;
using Banks = std::vector<std::vector<uint8_t>>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_edits: %s\n", what);
    std::abort();
}

void IgnoreMessage(const char*, const char*) {}

// The demo cartridge's banks as the loader would read its file.
Banks DemoBanks() {
    const CartridgeBuilder demo = DemoCartridge();
    if (!demo.error.empty()) {
        std::fprintf(stderr, "fuzz_edits: demo: %s\n", demo.error.c_str());
        std::abort();
    }
    const std::vector<uint8_t> file = demo.FileBytes();
    RomImage image;
    image.LoadCartridgeBytes(file.data(), file.size());
    return image.banks;
}

// Saves go to a folder of this process's own, in memory where the system offers it.
struct SaveFolder {
    std::string path;
    SaveFolder() {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
        pattern += "/tamlo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) Fail("cannot make a folder for saves");
        path = pattern;
    }
    ~SaveFolder() {
        for (const char* name : {"/saved.nes", "/mid.nes"}) unlink((path + name).c_str());
        rmdir(path.c_str());
    }
    std::string File(const char* name) const { return path + name; }
};

void ApplyPatches(Reader& in, Banks& banks) {
    const int count = in.Byte();
    for (int i = 0; i < count && !in.AtEnd(); ++i) {
        const int tag = in.Byte() % kPatchKinds;
        std::vector<uint8_t>& bank = banks[size_t(in.Byte() % kBankCount)];
        const size_t offset = size_t(in.Word() % kBankSize);
        auto put = [&](size_t at, int value) {
            if (at < bank.size()) bank[at] = uint8_t(value);
        };
        switch (tag) {
            case kSet: put(offset, in.Byte()); break;
            case kFill: {
                const size_t length = size_t(in.Word());
                const int value = in.Byte();
                std::fill_n(bank.begin() + ptrdiff_t(offset), std::min(length, bank.size() - offset), uint8_t(value));
                break;
            }
            case kBytes: {
                const int n = in.Byte();
                for (int k = 0; k < n; ++k) put(offset + size_t(k), in.Byte());
                break;
            }
            case kWord: {
                const int word = in.Word();
                put(offset, word & 0xFF);
                put(offset + 1, word >> 8);
                break;
            }
        }
    }
}

// The banks as they were before the current cycle, to find what it changed.
Banks shadow;

void Sync() {
    for (size_t b = 0; b < shadow.size(); ++b) {
        if (shadow[b] != romImage.banks[b]) shadow[b] = romImage.banks[b];
    }
}

struct ByteRange {
    size_t bank = 0, begin = 0, end = 0;
    bool Holds(size_t b, size_t offset) const { return b == bank && offset >= begin && offset < end; }
};

// The parameter record a cycle may write: the selected entry's, while its kind is dragging
// with the button down; empty otherwise.
ByteRange DragRecord() {
    if (objectList.selectedOffset < 0 || !pointerState.buttonDown || !IsCartridgeUsable()) return {};
    const int bank = romImage.CurrentBank();
    romImage.SelectBank(1);  // the object table and records are read through the bank-1 window
    const unsigned entry = unsigned(levelState.Header().objectEntry) + unsigned(objectList.selectedOffset);
    const KindRow* row = KindRowForCode(romImage.ReadByte(entry + 1));
    ByteRange range;
    if (row && row->kind->dragging) {
        const unsigned record = RecordAddress(*row, romImage.ReadByte(entry + 2));
        size_t b, offset;
        if (romImage.Locate(record, b, offset)) range = {b, offset, offset + size_t(row->recordSize)};
    }
    romImage.SelectBank(bank);
    return range;
}

void CheckedCycle() {
    Sync();
    const ByteRange allowed = DragRecord();
    DrawFrame();
    StatusText();
    for (size_t b = 0; b < shadow.size(); ++b) {
        if (shadow[b] == romImage.banks[b]) continue;
        for (size_t offset = 0; offset < shadow[b].size(); ++offset) {
            if (shadow[b][offset] != romImage.banks[b][offset] && !allowed.Holds(b, offset)) {
                std::fprintf(stderr, "bank %zu offset 0x%04zx: 0x%02x -> 0x%02x\n", b, offset, shadow[b][offset],
                             romImage.banks[b][offset]);
                Fail(allowed.end ? "a drag cycle changed a byte outside the dragged object's record"
                                 : "a redraw cycle without a drag changed a byte");
            }
        }
        shadow[b] = romImage.banks[b];
    }
}

void Click(int x, int y) {
    PointerPress(x, y);
    PointerRelease(x, y);
}

// Where holding a view's arrows would stop nearest to `value`: steps of 5 from 0, or the end.
void ScrollView(const char* name, bool vertical, int value) {
    Widget* w = widgetSet.Find(name);
    if (!w) return;
    const int content = vertical ? w->contentHeight : w->contentWidth;
    const int view = vertical ? w->viewHeight : w->viewWidth;
    const int end = std::max(content - view, 0);
    const int reached = value >= end ? end : value / 5 * 5;
    (vertical ? w->scrollY : w->scrollX) = reached;
}

// What an input may still spend (see EditInput.h).
struct Budget {
    int levelChanges = kMaxLevelChanges, cycles = kMaxCycles, saves = kMaxSaves;
    static bool Take(int& left) {
        if (left <= 0) return false;
        --left;
        return true;
    }
};
Budget budget;

void Cycle() {
    if (Budget::Take(budget.cycles)) CheckedCycle();
}

bool RunScript(Reader& in, const SaveFolder& folder) {
    bool saved = false;
    budget = Budget{};
    for (int action = 0; action < kMaxActions && !in.AtEnd(); ++action) {
        switch (in.Byte() % kOpCount) {
            case kMove: {
                const int x = in.X();
                PointerMove(x, in.Y());
                break;
            }
            case kPress: {
                const int x = in.X();
                PointerPress(x, in.Y());
                break;
            }
            case kRelease: {
                const int x = in.X();
                PointerRelease(x, in.Y());
                break;
            }
            case kCycles: {
                const int n = in.Byte() % 4 + 1;
                for (int i = 0; i < n; ++i) Cycle();
                break;
            }
            case kClickCell: {
                const int column = in.Byte() % 12, row = in.Byte() % kMapRows;
                Click(kMapViewX + kSquareSize * column + kSquareSize / 2, kMapViewY + kSquareSize * row + kSquareSize / 2);
                break;
            }
            case kClickSquare: {
                const int square = in.Byte() % 60, pitch = kSquareSize + 2;
                Click(kPickerX + pitch * (square % 10) + kSquareSize / 2, kPickerY + pitch * (square / 10) + kSquareSize / 2);
                break;
            }
            case kDrag: {
                int x = in.X(), y = in.Y();
                const int dx = in.SignedByte(), dy = in.SignedByte(), steps = in.Byte() % 4 + 1;
                PointerPress(x, y);
                for (int i = 0; i < steps; ++i) {
                    x += dx;
                    y += dy;
                    PointerMove(x, y);
                    Cycle();
                }
                PointerRelease(x, y);
                Cycle();
                break;
            }
            case kHold: {
                const int x = in.X(), y = in.Y(), cycles = in.Byte() % 16 + 1;
                PointerPress(x, y);
                for (int i = 0; i < cycles; ++i) Cycle();
                PointerRelease(x, y);
                break;
            }
            case kScroll: {
                const int view = in.Byte() % 4;
                ScrollView(view < 2 ? "Level" : "SquaresList", view % 2 == 1, in.Word());
                break;
            }
            case kUndo: UndoCommand(); break;
            case kRedo: RedoCommand(); break;
            case kRight:
                if (Budget::Take(budget.levelChanges)) StepLevel(1);
                break;
            case kLeft:
                if (Budget::Take(budget.levelChanges)) StepLevel(-1);
                break;
            case kShow: {
                const int level = in.Byte() % 50;
                if (Budget::Take(budget.levelChanges)) ShowLevel(level);
                break;
            }
            case kWheel: {
                const int x = in.X(), y = in.Y(), notches = in.SignedByte() % 8;
                PointerWheel(x, y, notches, in.Byte() % 2 == 1);
                break;
            }
            case kJump: {
                static constexpr int kJumps[] = {-50, 50, -10, 10};
                const int delta = kJumps[in.Byte() % 4];
                if (Budget::Take(budget.levelChanges)) JumpLevel(delta);
                break;
            }
            case kSave:
                if (Budget::Take(budget.saves) && SaveAsCartridgeCommand(folder.File("/mid.nes"))) {
                    saved = true;
                    if (HasUnsavedEdits()) Fail("edits count as unsaved right after a save");
                }
                break;
        }
    }
    return saved;
}

// Undo where the editor allows it, then the journal's own steps where the editor refuses
// (damaged data met on the way leaves no usable cartridge): every step is taken back. Returns
// how many steps that was.
int UndoEverything() {
    int steps = 0;
    for (; UndoCommand(); ++steps) {
    }
    for (; editJournal.CanUndo(); ++steps) {
        const JournalStep step = editJournal.UndoStep();
        editJournal.StepBack();
        for (size_t i = step.changes.size(); i-- > 0;) {
            romImage.PutBankByte(step.changes[i].bank, step.changes[i].offset, step.changes[i].before);
        }
    }
    return steps;
}

// Redoes as many steps, in the same way.
void Redo(int steps) {
    for (; steps > 0 && RedoCommand(); --steps) {
    }
    for (; steps > 0 && editJournal.CanRedo(); --steps) {
        const JournalStep step = editJournal.RedoStep();
        editJournal.StepForward();
        for (const ByteChange& change : step.changes) romImage.PutBankByte(change.bank, change.offset, change.after);
    }
}

void CheckSaveAndLoad(const SaveFolder& folder) {
    const std::string path = folder.File("/saved.nes");
    if (IsCartridgeUsable()) {
        if (!SaveAsCartridgeCommand(path)) Fail("Save as failed");
        if (HasUnsavedEdits()) Fail("edits count as unsaved right after a save");
    } else if (romImage.SaveCartridge(path) != 0) {
        Fail("saving failed");
    }
    RomImage reloaded;
    if (reloaded.LoadCartridge(path) != 0) Fail("the saved file cannot be read");
    // libFuzzer may end the process without running destructors: leave no file behind.
    unlink(path.c_str());
    unlink(folder.File("/mid.nes").c_str());
    if (reloaded.banks != romImage.banks) Fail("a save and a load do not give the same banks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Banks demo = DemoBanks();
    static const SaveFolder folder;
    EditorSession session(IgnoreMessage);

    Reader in(data, size);
    Banks loaded = demo;
    ApplyPatches(in, loaded);
    // File > Open, with the bytes already read.
    MarkCartridgeUsable();
    romImage.banks = loaded;
    ShowLevel(0);
    shadow = loaded;

    const bool savedMidway = RunScript(in, folder);
    if (pointerState.buttonDown) PointerRelease(pointerState.x, pointerState.y);
    CheckedCycle();

    const Banks edited = romImage.banks;
    const int steps = UndoEverything();
    if (romImage.banks != loaded) Fail("undoing every step does not give back the banks loaded");
    if (!savedMidway && IsCartridgeUsable() && HasUnsavedEdits()) Fail("edits count as unsaved after undoing them all");
    Redo(steps);
    if (romImage.banks != edited) Fail("redoing the undone steps does not give back the edited banks");
    CheckSaveAndLoad(folder);
    // The font each level load opens would otherwise outlive the input, and libFuzzer runs
    // again every input that leaves memory allocated, to look for a leak.
    CloseFont();
    return 0;
}
