#include "editor/Editor.h"

#include "editor/EditJournal.h"

#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "objects/Enemy.h"
#include "objects/KindTable.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "widgets/ScrollBar.h"
#include "widgets/WidgetSet.h"

#include <algorithm>
#include <filesystem>

namespace {
// The editor has always passed 15: both bars, and two bits that nothing reads.
constexpr uint32_t kUnreadFlagBits = 0x1 | 0x4;
constexpr uint32_t kBothScrollBars = HorizontalScrollBar | VerticalScrollBar | kUnreadFlagBits;
constexpr int kFirstLevel = 0;
constexpr int kLastLevel = 49;
constexpr int kSkippedLevel = 16;  // never reached by the keys
}  // namespace

int LevelClick(int x, int y, int) {
    // Objects lie over the map, so they get the press first.
    if (int taken = objectList.ClickAt(x, y)) return taken;
    return levelState.SelectCellAt(x, y);
}

int SquaresListClick(int x, int y, int) { return squaresList.ClickSquare(x, y); }

int NextLevel(int level, int direction) {
    int n = level + (direction < 0 ? -1 : 1);
    if (n < kFirstLevel || n > kLastLevel) return -1;
    if (n == kSkippedLevel) n += (direction < 0 ? -1 : 1);
    return n;
}

void BuildWidgets() {
    romImage.AllocateBanks();
    patternTables.AllocateTables();
    widgetSet.CreateWidget("Level", kBothScrollBars, kMapViewWidth, kMapPixelHeight, LevelClick);
    widgetSet.SetWidgetX("Level", kMapViewX);
    widgetSet.SetWidgetY("Level", kMapViewY);
    widgetSet.CreateWidget("SquaresList", kBothScrollBars, kPickerWidth, 1, SquaresListClick);
    widgetSet.SetWidgetX("SquaresList", kPickerX);
    widgetSet.SetWidgetY("SquaresList", kPickerY);
    widgetSet.SetViewHeight("SquaresList", kPickerViewHeight);
    levelState.SetWidgetName("Level");
    levelState.spriteLoads = KindSpriteLoads();
    objectList.SetWidgetName("Level");
}

void DrawFrame() {
    // Each step may meet damaged data and report it, which stops the rest of the cycle.
    if (IsCartridgeUsable()) objectList.UpdateAndDraw();
    if (IsCartridgeUsable()) squaresList.DrawListCursor("SquaresList");
    if (IsCartridgeUsable()) levelState.DrawCellCursor();
    if (IsCartridgeUsable()) widgetSet.Compose();
}

int JumpTarget(int level, int delta) {
    int n = std::clamp(level + delta, kFirstLevel, kLastLevel);
    if (n == kSkippedLevel) n += delta < 0 ? -1 : 1;
    return n;
}

void JumpLevel(int delta) {
    const int n = JumpTarget(levelState.level, delta);
    if (n != levelState.level) ShowLevel(n);
}

bool IsReachableLevel(int n) { return n >= kFirstLevel && n <= kLastLevel && n != kSkippedLevel; }

void PointerWheel(int x, int y, int steps, bool sideways) {
    for (Widget& w : widgetSet.widgets) {
        if (x < w.x || x > w.x + w.viewWidth || y < w.y || y > w.y + w.viewHeight) continue;
        // One square a notch: the map's squares, or the picker's squares with their gap.
        const int64_t square = w.name == levelState.widgetName ? kSquareSize : kSquareSize + squaresList.spacing;
        const int64_t delta = -int64_t(steps) * square;
        ScrollView(w, sideways ? delta : 0, sideways ? 0 : delta);
        return;
    }
}

std::string StatusText() {
    if (!IsCartridgeUsable()) return "Brak otwartego pliku";
    const LevelHeader& h = levelState.header;
    std::string text = "Plansza " + std::to_string(levelState.level) + " z " + std::to_string(kLastLevel + 1);
    int px, py;
    widgetSet.GetPointerInWidget(levelState.widgetName, px, py);
    const Widget* map = widgetSet.Find(levelState.widgetName);
    const bool overMap = map && pointerState.x >= map->x && pointerState.x < map->x + map->viewWidth &&
                         pointerState.y >= map->y && pointerState.y < map->y + map->viewHeight;
    if (overMap && px >= 0 && py >= 0 && px / kSquareSize < h.width && py / kSquareSize < h.height) {
        const int column = px / kSquareSize, row = py / kSquareSize;
        const int bank = romImage.CurrentBank();
        romImage.SelectBank(h.mapBank);
        const int square = romImage.ReadByte(unsigned(h.mapAddress) + unsigned(column + row * h.width));
        romImage.SelectBank(bank);
        text += " | pole " + std::to_string(column) + ", " + std::to_string(row) + ": kwadrat " +
                std::to_string(square);
    }
    text += " | zaznaczone pole " + std::to_string(levelState.selectedX) + ", " + std::to_string(levelState.selectedY);
    if (const std::string object = objectList.DescribeSelection(); !object.empty()) text += " | " + object;
    if (HasUnsavedEdits()) text += " | niezapisane zmiany";
    return text;
}

void ShowLevel(int n) {
    // A load stopped by damaged data leaves the rest as it was.
    if (LoadLevel(levelState, n)) objectList.ClearSelection();
}

void StepLevel(int direction) {
    const int n = NextLevel(levelState.level, direction);
    if (n >= 0) ShowLevel(n);
}

void OpenCartridgeCommand(const std::string& path) {
    MarkCartridgeUsable();
    if (romImage.LoadCartridge(path) != 0) {
        ReportBadRom();
        return;
    }
    editJournal.Clear();
    ShowLevel(0);
}

bool SaveAsCartridgeCommand(const std::string& path) {
    if (!IsCartridgeUsable()) return false;
    std::string reason;
    if (romImage.SaveCartridge(path, &reason) != 0) {
        // The system's reason (a full disk, a read-only file) on a line of its own.
        const std::string text = reason.empty() ? std::string(kSaveFailedText) : std::string(kSaveFailedText) + "\n" + reason;
        ShowMessageBox("Error", text.c_str());
        return false;
    }
    editJournal.MarkSaved();
    return true;
}

std::string SaveAsPath(const std::string& chosen, bool& replacesOther) {
    namespace fs = std::filesystem;
    replacesOther = false;
    std::error_code error;
    const fs::path typed(chosen);
    // "name." has an extension, an empty one; ".name" is a hidden name without one.
    if (typed.has_extension() || chosen.empty() || chosen.back() == '/' || fs::symlink_status(typed, error).type() != fs::file_type::not_found) {
        return chosen;
    }
    const std::string path = chosen + ".nes";
    replacesOther = fs::symlink_status(path, error).type() != fs::file_type::not_found;
    return path;
}

namespace {

bool DragUnderWay() {
    for (const KindRow& row : ObjectKinds()) {
        if (row.kind->dragging) return true;
    }
    return false;
}

// Undo writes each step's bytes back in reverse order, redo in the order they were made.
void ApplyStep(const JournalStep& step, bool undo) {
    if (step.level != levelState.level) ShowLevel(step.level);
    const size_t count = step.changes.size();
    for (size_t i = 0; i < count; ++i) {
        const ByteChange& change = step.changes[undo ? count - 1 - i : i];
        romImage.PutBankByte(change.bank, change.offset, undo ? change.before : change.after);
    }
    if (!IsCartridgeUsable()) return;
    // The selected bank is the cycle's business; leave it as the repaint found it.
    const int bank = romImage.CurrentBank();
    for (const ByteChange& change : step.changes) levelState.RepaintCellsAt(change.bank, change.offset);
    romImage.SelectBank(bank);
}

}  // namespace

bool CanUndo() { return IsCartridgeUsable() && editJournal.CanUndo(); }

bool CanRedo() { return IsCartridgeUsable() && editJournal.CanRedo(); }

bool UndoCommand() {
    if (!CanUndo()) return false;
    const JournalStep step = editJournal.UndoStep();
    editJournal.StepBack();
    ApplyStep(step, true);
    return true;
}

bool RedoCommand() {
    if (!CanRedo()) return false;
    const JournalStep step = editJournal.RedoStep();
    editJournal.StepForward();
    ApplyStep(step, false);
    return true;
}

bool HasUnsavedEdits() { return editJournal.HasUnsavedEdits(); }

void RecordByteWrite(size_t bank, size_t offset, uint8_t before, uint8_t after) {
    if (editJournal.StepOpen()) {
        editJournal.Record(bank, offset, before, after);
        return;
    }
    editJournal.BeginStep(levelState.level);
    editJournal.Record(bank, offset, before, after);
    editJournal.EndStep();
}

// A press is one step: a square put into the selected cell, or an object drag that lasts
// until the release.
void PointerPress(int x, int y) {
    editJournal.BeginStep(levelState.level);
    pointerState.buttonDown = 1;
    widgetSet.DispatchMouseDown(x, y, 0);
    pointerState.x = x;
    pointerState.y = y;
    if (!DragUnderWay()) editJournal.EndStep();
}

void PointerRelease(int x, int y) {
    pointerState.buttonDown = 0;
    widgetSet.ReleaseScrollArrows();
    pointerState.x = x;
    pointerState.y = y;
    editJournal.EndStep();
}

void PointerMove(int x, int y) {
    pointerState.x = x;
    pointerState.y = y;
}
