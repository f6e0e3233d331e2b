#include "editor/Editor.h"

#include <algorithm>
#include <filesystem>

#include "editor/EditorSession.h"
#include "level/LevelLoader.h"
#include "level/ScreenLayout.h"
#include "objects/KindTable.h"
#include "widgets/ScrollBar.h"

namespace {
constexpr int kFirstLevel = 0;
constexpr int kLastLevel = 49;
constexpr int kSkippedLevel = 16;  // never reached by the keys
}  // namespace

int NextLevel(int level, int direction) {
    int n = level + (direction < 0 ? -1 : 1);
    if (n < kFirstLevel || n > kLastLevel) return -1;
    if (n == kSkippedLevel) n += (direction < 0 ? -1 : 1);
    return n;
}

int JumpTarget(int level, int delta) {
    int n = std::clamp(level + delta, kFirstLevel, kLastLevel);
    if (n == kSkippedLevel) n += delta < 0 ? -1 : 1;
    return n;
}

bool IsReachableLevel(int n) { return n >= kFirstLevel && n <= kLastLevel && n != kSkippedLevel; }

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

EditorSession::EditorSession(MessageSink messages, Screen screen)
    : view_(doc_.cart.rom, doc_.tables, doc_.level, doc_.picker) {
    if (screen == Screen::Owned) {
        screen_ = CreateScreenSurface();
        view_.widgets.screen.surface = screen_.get();
    }
    doc_.cart.messages = std::move(messages);
    doc_.cart.damaged = [this] { view_.widgets.ClearScreen(); };
    doc_.Listen([this](size_t bank, size_t offset) { view_.ByteChanged(bank, offset); });
    BuildWidgets();
}

void EditorSession::BuildWidgets() {
    view_.BuildWidgets([this](int x, int y, int) { return MapClick(x, y); },
                       [this](int x, int y, int) { return PickerClick(x, y); });
}

void EditorSession::SetScreen(SDL_Surface* surface) {
    view_.widgets.screen.surface = surface;
    if (surface != screen_.get()) screen_.reset();
}

int EditorSession::MapClick(int x, int y) {
    // Objects lie over the map, so they get the press first.
    if (int taken = doc_.objects.ClickAt(doc_.cart, doc_.level.header, x, y)) return taken;
    // Division truncates toward zero, so a point left of or above the map would land in cell 0.
    if (x < 0 || y < 0) return 0;
    const int column = x / kSquareSize, row = y / kSquareSize;
    unsigned cell;
    if (!doc_.level.CellAddress(column, row, cell)) return 0;
    doc_.level.selectedX = column;
    doc_.level.selectedY = row;
    doc_.picker.SetSelected(doc_.cart.rom.ReadByte(doc_.level.header.mapBank, cell));
    return 0;
}

int EditorSession::PickerClick(int x, int y) {
    if (const int square = doc_.picker.SquareAt(doc_.level.level, x, y); square >= 0) doc_.picker.SetSelected(square);
    // Outside the offered squares the current selection is written again; the notice repaints the cell.
    unsigned cell;
    if (doc_.level.CellAddress(doc_.level.selectedX, doc_.level.selectedY, cell)) {
        doc_.cart.rom.WriteByte(doc_.level.header.mapBank, cell, doc_.picker.selected);
    }
    return 0;
}

void EditorSession::DrawFrame() {
    Document& d = doc_;
    WidgetSet& widgets = view_.widgets;
    // Each step may meet damaged data and report it, which stops the rest of the cycle.
    if (d.cart.usable) {
        int px, py;
        widgets.GetPointerInWidget(kMapWidget, d.pointer, px, py);
        d.objects.ApplyPointer(d.cart.rom, d.level.header, d.pointer.buttonDown != 0, px, py);
        DrawObjects();
    }
    if (d.cart.usable) view_.DrawListCursor();
    if (d.cart.usable) view_.DrawCellCursor();
    if (d.cart.usable) widgets.Compose(d.pointer);
}

void EditorSession::DrawObjects() {
    const std::string name = kMapWidget;
    doc_.objects.Draw(doc_.cart, doc_.level.header, ObjectCanvas{view_.widgets, name, doc_.tables});
}

bool EditorSession::PaintLevelPicture(int n, bool withObjects) {
    if (!LoadLevel(n)) return false;
    view_.ShowMap();
    doc_.objects.ClearSelection();
    Widget* map = view_.widgets.Find(kMapWidget);
    const LevelHeader& header = doc_.level.header;
    if (!withObjects || !map || header.width <= 0 || header.height <= 0) return true;
    // The cycle draws objects into the view alone; drawn to stay they reach the whole content.
    view_.widgets.SetPersistentDrawing(*map);
    DrawObjects();
    view_.widgets.SetTransientDrawing(*map);
    return Usable();
}

bool EditorSession::LoadLevel(int n) { return ::LoadLevel(doc_.cart, doc_.tables, KindSpriteLoads(), doc_.level, n); }

void EditorSession::ShowLevel(int n) {
    // A load stopped by damaged data leaves the rest as it was.
    if (!LoadLevel(n)) return;
    view_.Show();
    doc_.objects.ClearSelection();
}

void EditorSession::StepLevel(int direction) {
    const int n = NextLevel(Level(), direction);
    if (n >= 0) ShowLevel(n);
}

void EditorSession::JumpLevel(int delta) {
    const int n = JumpTarget(Level(), delta);
    if (n != Level()) ShowLevel(n);
}

void EditorSession::Open(const std::string& path) {
    doc_.cart.usable = true;
    if (doc_.cart.rom.LoadCartridge(path) != 0) {
        doc_.cart.ReportBadRom();
        return;
    }
    doc_.journal.Clear();
    ShowLevel(0);
}

void EditorSession::OpenBytes(const std::vector<uint8_t>& fileBytes, int level) {
    doc_.cart.usable = true;
    doc_.cart.rom.LoadCartridgeBytes(fileBytes.data(), fileBytes.size());
    doc_.journal.Clear();
    if (level >= 0) ShowLevel(level);
}

void EditorSession::Reset() {
    doc_.Reset();
    SDL_Surface* screen = view_.widgets.screen.surface;
    view_.widgets = WidgetSet{};
    view_.widgets.screen.surface = screen;
    BuildWidgets();
}

bool EditorSession::SaveAs(const std::string& path) {
    if (!Usable()) return false;
    std::string reason;
    if (doc_.cart.rom.SaveCartridge(path, &reason) != 0) {
        // The system's reason (a full disk, a read-only file) on a line of its own.
        const std::string text = reason.empty() ? std::string(kSaveFailedText) : std::string(kSaveFailedText) + "\n" + reason;
        doc_.cart.ShowMessageBox("Error", text.c_str());
        return false;
    }
    doc_.journal.MarkSaved();
    return true;
}

bool EditorSession::CanUndo() const { return Usable() && doc_.journal.CanUndo(); }

bool EditorSession::CanRedo() const { return Usable() && doc_.journal.CanRedo(); }

bool EditorSession::Undo() {
    if (!CanUndo()) return false;
    const JournalStep step = doc_.journal.UndoStep();
    doc_.journal.StepBack();
    ApplyStep(step, true);
    return true;
}

bool EditorSession::Redo() {
    if (!CanRedo()) return false;
    const JournalStep step = doc_.journal.RedoStep();
    doc_.journal.StepForward();
    ApplyStep(step, false);
    return true;
}

void EditorSession::ApplyStep(const JournalStep& step, bool undo) {
    // A step of another level first shows that level, so the user sees what changes.
    if (step.level != Level()) ShowLevel(step.level);
    doc_.ApplyStep(step, undo);
}

// A press is one step: a square put into the selected cell, or an object drag that lasts
// until the release.
void EditorSession::PointerPress(int x, int y) {
    doc_.journal.BeginStep(Level());
    doc_.pointer.buttonDown = 1;
    view_.widgets.DispatchMouseDown(x, y, 0);
    doc_.pointer.x = x;
    doc_.pointer.y = y;
    if (!doc_.objects.grab.dragging) doc_.journal.EndStep();
}

void EditorSession::PointerRelease(int x, int y) {
    doc_.pointer.buttonDown = 0;
    view_.widgets.ReleaseScrollArrows();
    doc_.pointer.x = x;
    doc_.pointer.y = y;
    doc_.journal.EndStep();
}

void EditorSession::PointerMove(int x, int y) {
    doc_.pointer.x = x;
    doc_.pointer.y = y;
}

void EditorSession::PointerWheel(int x, int y, int steps, bool sideways) {
    for (Widget& w : view_.widgets.widgets) {
        if (x < w.x || x > w.x + w.viewWidth || y < w.y || y > w.y + w.viewHeight) continue;
        // One square a notch: the map's squares, or the picker's squares with their gap.
        const int64_t square = w.name == kMapWidget ? kSquareSize : doc_.picker.Pitch();
        const int64_t delta = -int64_t(steps) * square;
        ScrollView(w, sideways ? delta : 0, sideways ? 0 : delta);
        return;
    }
}

std::string EditorSession::StatusText() {
    if (!Usable()) return "Brak otwartego pliku";
    const LevelState& level = doc_.level;
    std::string text = "Plansza " + std::to_string(level.level) + " z " + std::to_string(kLastLevel + 1);
    int px, py;
    view_.widgets.GetPointerInWidget(kMapWidget, doc_.pointer, px, py);
    const Widget* map = view_.widgets.Find(kMapWidget);
    const PointerState& pointer = doc_.pointer;
    const bool overMap = map && pointer.x >= map->x && pointer.x < map->x + map->viewWidth && pointer.y >= map->y &&
                         pointer.y < map->y + map->viewHeight;
    unsigned cell;
    if (overMap && px >= 0 && py >= 0 && level.CellAddress(px / kSquareSize, py / kSquareSize, cell)) {
        const int square = doc_.cart.rom.ReadByte(level.header.mapBank, cell);
        text += " | pole " + std::to_string(px / kSquareSize) + ", " + std::to_string(py / kSquareSize) + ": kwadrat " +
                std::to_string(square);
    }
    text += " | zaznaczone pole " + std::to_string(level.selectedX) + ", " + std::to_string(level.selectedY);
    if (const std::string object = doc_.objects.DescribeSelection(doc_.cart.rom, level.header); !object.empty()) {
        text += " | " + object;
    }
    if (HasUnsavedEdits()) text += " | niezapisane zmiany";
    return text;
}
