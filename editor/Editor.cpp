#include "editor/Editor.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "editor/EditorSession.h"
#include "editor/SharedUse.h"
#include "editor/ToolRegistry.h"
#include "level/LevelLoader.h"
#include "level/ScreenLayout.h"
#include "objects/KindTable.h"
#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"
#include "rom/Utf8Names.h"
#include "widgets/ScrollBar.h"

namespace {
constexpr int kFirstLevel = 0;
constexpr int kLastLevel = layout::kLevelCount - 1;
constexpr int kSkippedLevel = layout::kSkippedLevel;  // never reached by the keys

#ifdef _WIN32
constexpr const char* kSlashes = "/\\";
#else
constexpr const char* kSlashes = "/";
#endif

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of(kSlashes);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

const char* const kWildcardNameCaption = "Niepoprawna nazwa pliku";
const char* const kWildcardNameText = "Nazwa pliku nie może zawierać znaków * ani ?.\n\nNic nie zostało zapisane.";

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
    const fs::path typed = PathFromUtf8(chosen);
    // A name the system cannot look at (one too long, say) is no file: its save then says why.
    const auto exists = [&error](const fs::path& p) {
        const fs::file_type type = fs::symlink_status(p, error).type();
        return type != fs::file_type::not_found && type != fs::file_type::none;
    };
    // "name." has an extension, an empty one; ".name" is a hidden name without one.
    if (typed.has_extension() || chosen.empty() || std::string_view(kSlashes).find(chosen.back()) != std::string_view::npos || exists(typed)) {
        return chosen;
    }
    const std::string path = chosen + ".nes";
    replacesOther = exists(PathFromUtf8(path));
    return path;
}

std::string ShortenLines(const std::string& text, size_t maxChars) {
    const auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Where each character of the line begins.
        std::vector<size_t> chars;
        for (size_t i = start; i < end; ++i) {
            if (isLead(text[i])) chars.push_back(i);
        }
        if (chars.size() <= maxChars || maxChars == 0) {
            out.append(text, start, end - start);
        } else {
            const size_t head = (maxChars - 1) / 2, tail = maxChars - 1 - head;
            out.append(text, start, chars[head] - start);
            out += "…";
            out.append(text, chars[chars.size() - tail], end - chars[chars.size() - tail]);
        }
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string CellCount(long n) {
    const long last = n % 10, lastTwo = n % 100;
    const char* noun = n == 1 ? "pole" : (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) ? "pola" : "pól";
    return std::to_string(n) + " " + noun;
}

const char* ToolName(Tool tool) { return ToolEntryFor(tool).name; }

bool NameHasWildcard(const std::string& path) { return FileName(path).find_first_of("*?") != std::string::npos; }

std::string WindowTitle(const std::string& program, const std::string& path, bool unsaved) {
    if (path.empty()) return program;
    return program + " - " + (unsaved ? "*" : "") + FileName(path);
}

EditorSession::EditorSession(MessageSink messages, Screen screen) : EditorSession(std::make_shared<Document>(), screen) {
    doc_.cart.messages = std::move(messages);
}

EditorSession::EditorSession(std::shared_ptr<Document> document, Screen screen)
    : docOwner_(std::move(document)), doc_(*docOwner_), view_(doc_.cart.rom, st_.tables, st_.level, st_.picker) {
    if (screen == Screen::Owned) {
        screen_ = CreateScreenSurface();
        view_.widgets.screen.surface = screen_.get();
    }
    listening_ = doc_.Listen([this](const DocumentNotice& notice) { Heard(notice); });
    BuildWidgets();
}

void EditorSession::Heard(const DocumentNotice& notice) {
    switch (notice.kind) {
    case DocumentNotice::Kind::Byte:
        // The palette the view shows is derived from the bytes: kept before anything repaints.
        if (st_.level.HoldsPaletteByte(doc_.cart.rom, notice.bank, notice.offset))
            LoadPalette(doc_.cart.rom, st_.level.header, st_.tables);
        view_.ByteChanged(notice.bank, notice.offset);
        break;
    case DocumentNotice::Kind::BatchBegin: view_.HoldRepaints(); break;
    case DocumentNotice::Kind::BatchEnd: view_.ReleaseRepaints(); break;
    case DocumentNotice::Kind::Damaged: view_.widgets.ClearScreen(); break;
    case DocumentNotice::Kind::Steps: break;
    }
}

void EditorSession::BuildWidgets() {
    view_.BuildWidgets([this](int x, int y, int) { return MapClick(x, y); },
                       [this](int x, int y, int) { return PickerClick(x, y); });
}

void EditorSession::SetScreen(SDL_Surface* surface) {
    view_.widgets.screen.surface = surface;
    if (surface != screen_.get()) screen_.reset();
    if (!surface) return;
    const ScreenLayout& was = view_.Layout();
    if (surface->w == was.width && surface->h == was.height) return;
    const ScreenLayout layout{surface->w, surface->h};
    st_.picker.columns = layout.PickerColumns();
    // The selected square stays in sight in the picker's new rows.
    view_.SetLayout(layout, Usable());
    if (Usable()) RevealSquare(st_.picker.selected);
}

int EditorSession::MapClick(int x, int y) {
    ToolState& t = st_.tools;
    // Division truncates toward zero, so a point left of or above the map would land in cell 0.
    const bool onCell = x >= 0 && y >= 0 && x / kSquareSize < st_.level.header.width &&
                        y / kSquareSize < st_.level.header.height;
    const Cell at{x / kSquareSize, y / kSquareSize};
    if (t.stamp || t.tool != Tool::Select) {
        if (!Usable() || !onCell) return 0;
        if (t.stamp) {
            PlaceStamp(at);
        } else if (t.tool != Tool::Rectangle && !SelectedSquareOffered()) {
            return 0;
        } else if (t.tool == Tool::Brush) {
            t.stroking = true;
            t.last = at;
            PaintStroke(at);
        } else if (t.tool == Tool::Rectangle) {
            t.marking = true;
            t.anchor = at;
            t.rect = CellRect{at.x, at.y, 1, 1};
        } else {
            Fill(at);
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
        notice_ = "Wpisano kwadrat " + std::to_string(st_.picker.selected) + " w pole " +
                  std::to_string(level.selectedX) + ", " + std::to_string(level.selectedY);
    }
    return 0;
}

namespace {
// Scrolls a view the least that shows the whole of a square at content pixel (x, y).
void Reveal(Widget* w, int64_t x, int64_t y) {
    if (!w) return;
    const auto into = [](int64_t start, int64_t scroll, int64_t view) -> int64_t {
        if (start < scroll) return start - scroll;
        if (start + kSquareSize > scroll + view) return std::max<int64_t>(start + kSquareSize - (scroll + view), 0);
        return 0;
    };
    ScrollView(*w, into(x, w->scrollX, w->viewWidth), into(y, w->scrollY, w->viewHeight));
}
}  // namespace

int EditorSession::SquareUnderPointer() const {
    const Widget* picker = view_.widgets.Find(kPickerWidget);
    const PointerState& p = st_.pointer;
    if (!picker || p.x < picker->x || p.y < picker->y || p.x >= picker->x + picker->viewWidth ||
        p.y >= picker->y + picker->viewHeight) {
        return -1;
    }
    return st_.picker.SquareAt(Level(), p.x - picker->x + picker->scrollX, p.y - picker->y + picker->scrollY);
}

void EditorSession::ScrollMapTo(int contentX) {
    Widget* map = view_.widgets.Find(kMapWidget);
    if (map) ScrollView(*map, int64_t(contentX) - map->viewWidth / 2 - map->scrollX, 0);
}

void EditorSession::RevealCell(int x, int y) {
    Reveal(view_.widgets.Find(kMapWidget), int64_t(x) * kSquareSize, int64_t(y) * kSquareSize);
}

void EditorSession::RevealSquare(int square) {
    const SquaresList& p = st_.picker;
    if (p.columns <= 0) return;
    Reveal(view_.widgets.Find(kPickerWidget), int64_t(p.Pitch()) * (square % p.columns),
           int64_t(p.Pitch()) * (square / p.columns));
}

void EditorSession::DrawFrame() {
    Document& d = doc_;
    WidgetSet& widgets = view_.widgets;
    // Each step may meet damaged data and report it, which stops the rest of the cycle.
    if (d.cart.usable) {
        int px, py;
        widgets.GetPointerInWidget(kMapWidget, st_.pointer, px, py);
        st_.objects.ApplyPointer(d.cart.rom, st_.level.header, st_.pointer.buttonDown != 0, px, py);
        DrawObjects();
    }
    // The grid lies under the cursors, the marks of the map tools over them.
    if (d.cart.usable && st_.tools.grid) view_.DrawGrid();
    if (d.cart.usable) view_.DrawListCursor();
    if (d.cart.usable) view_.DrawCellCursor();
    if (d.cart.usable) DrawToolMarks();
    if (d.cart.usable) widgets.Compose(st_.pointer);
}

void EditorSession::DrawObjects() {
    const std::string name = kMapWidget;
    st_.objects.Draw(doc_.cart, st_.level.header, ObjectCanvas{view_.widgets, name, st_.tables});
}

bool EditorSession::PaintLevelPicture(int n, bool withObjects) {
    if (!LoadLevel(n)) return false;
    view_.ShowMap();
    st_.objects.ClearSelection();
    Widget* map = view_.widgets.Find(kMapWidget);
    const LevelHeader& header = st_.level.header;
    if (!withObjects || !map || header.width <= 0 || header.height <= 0) return true;
    // The cycle draws objects into the view alone; drawn to stay they reach the whole content.
    view_.widgets.SetPersistentDrawing(*map);
    DrawObjects();
    view_.widgets.SetTransientDrawing(*map);
    return Usable();
}

bool EditorSession::LoadLevel(int n) { return ::LoadLevel(doc_.cart, st_.tables, KindSpriteLoads(), st_.level, n); }

void EditorSession::ShowLevel(int n) {
    // A load stopped by damaged data leaves the rest as it was.
    if (!LoadLevel(n)) return;
    doc_.editedLevel = n;
    view_.Show();
    st_.objects.ClearSelection();
    notice_.clear();
    // Cells of one level mean nothing on another; a stamp was checked against the squares it offers.
    ToolState& t = st_.tools;
    t.rect.reset();
    t.stamp.reset();
    t.stroking = t.marking = false;
}

// Without a usable cartridge the keys have no level to show, and a load would only report again.
void EditorSession::StepLevel(int direction) {
    const int n = NextLevel(Level(), direction);
    if (n >= 0 && Usable()) ShowLevel(n);
}

void EditorSession::JumpLevel(int delta) {
    const int n = JumpTarget(Level(), delta);
    if (n != Level() && Usable()) ShowLevel(n);
}

void EditorSession::Open(const std::string& path) {
    doc_.cart.usable = true;
    std::string reason;
    if (doc_.cart.rom.LoadCartridge(path, &reason) != 0) {
        path_.clear();
        doc_.cart.ReportOpenFailed(path, reason);
        return;
    }
    doc_.journal.Clear();
    // Damage in the first level, objects included, is the file's: the report names it.
    doc_.cart.opening = path;
    ShowLevel(0);
    if (Usable()) st_.objects.CheckRun(doc_.cart, st_.level.header);
    doc_.cart.opening.clear();
    path_ = Usable() ? path : std::string();
    Stamp(path_);
}

void EditorSession::OpenBytes(const std::vector<uint8_t>& fileBytes, int level) {
    doc_.cart.usable = true;
    doc_.cart.rom.LoadCartridgeBytes(fileBytes.data(), fileBytes.size());
    doc_.journal.Clear();
    path_.clear();
    stamp_.reset();
    notice_.clear();
    if (level >= 0) ShowLevel(level);
}

void EditorSession::Reset() {
    doc_.Reset();
    // The cache of drawn tiles keeps its memory, emptied: made anew for every cartridge it would
    // cost half a megabyte zeroed each time (the fuzz targets start a session afresh per input).
    std::vector<PatternTables::DrawnTile> drawn = std::move(st_.tables.drawnTiles);
    std::fill(drawn.begin(), drawn.end(), PatternTables::DrawnTile{});
    st_ = ViewState{};
    st_.tables.drawnTiles = std::move(drawn);
    change_ = Change::None;
    path_.clear();
    stamp_.reset();
    notice_.clear();
    backedUp_.clear();
    SDL_Surface* screen = view_.widgets.screen.surface;
    view_.widgets = WidgetSet{};
    view_.widgets.screen.surface = screen;
    BuildWidgets();
}

bool EditorSession::SaveAs(const std::string& path) {
    if (!Savable()) return false;
    if (NameHasWildcard(path)) {
        doc_.cart.ShowMessageBox(kWildcardNameCaption, kWildcardNameText);
        return false;
    }
    if (!Write(path)) return false;
    notice_ = "Zapisano: " + path;
    return true;
}

bool EditorSession::Save(SaveOver over) {
    if (!Savable() || path_.empty()) return false;
    const std::string path = path_;
    const bool changed = ChangedOnDisk();
    if (changed && over != SaveOver::Changed) {
        notice_ = kChangedOnDiskNotice;
        return false;
    }
    std::string backup;
    std::error_code error;
    if ((changed || !backedUp_.count(path)) && std::filesystem::exists(PathFromUtf8(path), error)) {
        backup = BackupPath(path);
        if (!KeepBackup(path)) return false;
    }
    backedUp_.insert(path);
    if (!Write(path)) return false;
    notice_ = "Zapisano: " + path + (backup.empty() ? "" : " (poprzednia wersja: " + FileName(backup) + ")");
    return true;
}

bool EditorSession::Write(const std::string& path) {
    std::string reason;
    if (doc_.cart.rom.SaveCartridge(path, &reason) != 0) {
        // The system's reason (a full disk, a read-only file) on a line of its own.
        const std::string text = reason.empty() ? std::string(kSaveFailedText) : std::string(kSaveFailedText) + "\n" + reason;
        doc_.cart.ShowMessageBox("Error", text.c_str());
        return false;
    }
    doc_.MarkSaved();
    path_ = path;
    Stamp(path_);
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
    // The document announces the step's bytes as one batch, painted together.
    doc_.ApplyStep(step, undo);
}

// A press is one step: a square put into the selected cell, or an object drag that lasts
// until the release.
void EditorSession::PointerPress(int x, int y) {
    doc_.BeginStep(Level());
    st_.pointer.buttonDown = 1;
    view_.widgets.DispatchMouseDown(x, y, 0);
    st_.pointer.x = x;
    st_.pointer.y = y;
    if (!st_.objects.grab.dragging && !st_.tools.stroking) doc_.EndStep();
}

void EditorSession::PointerRelease(int x, int y) {
    PointerMove(x, y);
    st_.tools.stroking = st_.tools.marking = false;
    st_.pointer.buttonDown = 0;
    view_.widgets.ReleaseScrollArrows();
    st_.pointer.x = x;
    st_.pointer.y = y;
    doc_.EndStep();
}

void EditorSession::PointerMove(int x, int y) {
    st_.pointer.x = x;
    st_.pointer.y = y;
    ToolState& t = st_.tools;
    if (!st_.pointer.buttonDown || !(t.stroking || t.marking) || !Usable()) return;
    // The cell under the pointer, held within the map: a drag past its edge goes on along it.
    int px, py;
    view_.widgets.GetPointerInWidget(kMapWidget, st_.pointer, px, py);
    const LevelHeader& h = st_.level.header;
    const Cell at{std::clamp(px < 0 ? -1 : px / kSquareSize, 0, std::max(h.width - 1, 0)),
                  std::clamp(py < 0 ? -1 : py / kSquareSize, 0, std::max(h.height - 1, 0))};
    if (t.stroking) {
        PaintStroke(at);
    } else {
        t.rect = RectBetween(t.anchor, at);
    }
}

void EditorSession::PointerWheel(int x, int y, int steps, bool sideways) {
    for (Widget& w : view_.widgets.widgets) {
        if (x < w.x || x > w.x + w.viewWidth || y < w.y || y > w.y + w.viewHeight) continue;
        // One square a notch: the map's squares, or the picker's squares with their gap.
        const int64_t square = w.name == kMapWidget ? kSquareSize : st_.picker.Pitch();
        const int64_t delta = -int64_t(steps) * square;
        ScrollView(w, sideways ? delta : 0, sideways ? 0 : delta);
        return;
    }
}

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
    if (!Usable()) return {"Brak otwartego pliku", {}, {}, {}, {}};
    const LevelState& level = st_.level;
    StatusFields fields;
    fields.level = "Plansza " + std::to_string(level.level) + " (" + std::to_string(kFirstLevel) + "-" +
                   std::to_string(kLastLevel) + ")";
    fields.tool = ToolName(st_.tools.tool);
    std::string& text = fields.place;
    int px, py;
    view_.widgets.GetPointerInWidget(kMapWidget, st_.pointer, px, py);
    const Widget* map = view_.widgets.Find(kMapWidget);
    const PointerState& pointer = st_.pointer;
    const bool overMap = map && pointer.x >= map->x && pointer.x < map->x + map->viewWidth && pointer.y >= map->y &&
                         pointer.y < map->y + map->viewHeight;
    unsigned cell;
    if (overMap && px >= 0 && py >= 0 && level.CellAddress(px / kSquareSize, py / kSquareSize, cell)) {
        const int square = doc_.cart.rom.ReadByte(level.header.mapBank, cell);
        text += "pole " + std::to_string(px / kSquareSize) + ", " + std::to_string(py / kSquareSize) + ": kwadrat " +
                std::to_string(square) + " | ";
    }
    text += "zaznaczone pole " + std::to_string(level.selectedX) + ", " + std::to_string(level.selectedY);
    if (const std::optional<CellRect>& rect = st_.tools.rect) {
        text += " | prostokąt " + std::to_string(rect->width) + " × " + std::to_string(rect->height);
    }
    if (const int square = SquareUnderPointer(); square >= 0) {
        text += " | kwadrat " + std::to_string(square) + ": " + CellCount(CellsHolding(doc_.cart.rom, level.header, square)) +
                " na tej planszy";
    }
    if (const std::optional<Cell> at = CellUnderPointer(); at && st_.tools.stamp &&
        PlaceBlock(*st_.tools.stamp, *at, level.header.width, level.header.height).cut) {
        text += " | blok wystaje poza mapę: ta część zostanie pominięta";
    }
    if (const std::string object = st_.objects.DescribeSelection(doc_.cart.rom, level.header); !object.empty()) {
        text += " | " + object;
    }
    fields.notice = notice_;
    if (HasUnsavedEdits()) fields.unsaved = "niezapisane zmiany";
    return fields;
}
