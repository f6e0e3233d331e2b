// The demo cartridge, patched, then edited as the window edits it, with the edits' invariants
// checked (a violation aborts, so libFuzzer reports it):
//   - a redraw cycle changes no byte, except, while a drag is under way, bytes of the dragged
//     object's parameter record;
//   - a save followed by a load gives the same banks (in memory after every input, and through
//     the script's Save actions, which must also leave exactly the cartridge in the file);
//   - a save refused (a folder, a missing folder, a read-only file or one of another user's, a
//     FIFO, a socket, a full disk) leaves the file as it was, and no save leaves its temporary
//     file behind; an Open refused (not a regular file, or none) changes no byte;
//   - undoing every step gives back exactly the banks that were loaded, and redoing those steps
//     the banks before the undo;
//   - an action of the map tools (a tool or the grid changed, a brush stroke, a rectangle, a fill,
//     a copy, a paste, a replace, the right button, Escape), and any pointer action while a tool
//     or a stamp takes the presses, each while no object drag is under way, changes only bytes
//     of the map of the level shown; one made whole with the button up before and after is one
//     undo step holding exactly the bytes it changed, and leaves the journal alone when it
//     changed none; Escape during an object drag leaves neither the drag nor its step open;
//   - a copied block's text reads back as the squares of the rectangle (or of the selected cell)
//     that the map holds, and that block placed back where it came from changes no byte;
//   - a square or palette change is begun exactly when the cartridge is usable, no change or
//     journal step is open, the square is one the picker offers and every byte lies in the named
//     bank; a refused one changes nothing; one kept changes only the square's 17 bytes (or the 13
//     palette bytes), each holding the value last written, as one undo step of exactly those
//     bytes (none when it changed none); one cancelled changes no byte and leaves the journal as
//     it was; while one is open, another change, Undo and Redo are refused.
// The input's layout: fuzz/EditInput.h.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "editor/Document.h"
#include "editor/EditJournal.h"
#include "editor/EditorSession.h"
#include "editor/MapTools.h"
#include "editor/SharedUse.h"
#include "fuzz/EditInput.h"
#include "fuzz/KeptSession.h"
#include "level/LevelState.h"
#include "level/ScreenLayout.h"
#include "objects/Enemy.h"
#include "objects/KindTable.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/FileIo.h"
#include "rom/RomImage.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/ScrollBar.h"
#include "widgets/WidgetSet.h"

namespace {

using namespace edit_input;
using Banks = std::vector<std::vector<uint8_t>>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_edits: %s\n", what);
    std::abort();
}

// Copies a bank, or all banks, with memcpy: a vector's copy goes through memmove, which the
// sanitizers do a byte at a time, and the checks copy whole banks after most actions.
void CopyBank(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
    to.resize(from.size());
    if (!from.empty()) std::memcpy(to.data(), from.data(), from.size());
}
void CopyBanks(Banks& to, const Banks& from) {
    to.resize(from.size());
    for (size_t b = 0; b < from.size(); ++b) CopyBank(to[b], from[b]);
}

// The session kept for the process (fuzz/KeptSession.h) and its parts.
EditorSession& S() { return KeptSession(); }
Document& Doc() { return S().document(); }
ViewState& St() { return S().state(); }
RomImage& Rom() { return Doc().cart.rom; }

// The demo cartridge's file, made once per process.
std::vector<uint8_t> DemoFile() {
    const CartridgeBuilder demo = DemoCartridge();
    if (!demo.error.empty()) {
        std::fprintf(stderr, "fuzz_edits: demo: %s\n", demo.error.c_str());
        std::abort();
    }
    return demo.FileBytes();
}

// A file's banks as the loader reads them.
Banks BanksOf(const std::vector<uint8_t>& file) {
    RomImage image;
    image.LoadCartridgeBytes(file.data(), file.size());
    return image.banks;
}

// The file that holds these banks, in a buffer kept for the process: a new one for every input
// would fault its pages in each time.
const std::vector<uint8_t>& FileOf(const Banks& banks) {
    static RomImage image;
    static std::vector<uint8_t> file;
    CopyBanks(image.banks, banks);
    image.CartridgeBytesInto(file);
    return file;
}

// The files a script's Save and Open name (FileKind), made in a folder of the input's own when
// its first file action comes and removed at its end: libFuzzer may end the process without
// running destructors, so nothing may outlive the input.
class FileFolder {
public:
    explicit FileFolder(const std::vector<uint8_t>& demoFile) : demoFile_(demoFile) {}
    ~FileFolder() { Remove(); }

    std::string Path(int kind) {
        if (path_.empty()) Make();
        static const char* const kNames[kFileKinds] = {
            "saved.nes", "link.nes", "dangling.nes", "folder",  "missing/saved.nes", "read-only.nes",
            "others.nes", "others-writable.nes", "fifo", "socket", "short.nes", "saved.nes"};
        return path_ + "/" + kNames[kind];
    }
    // Whether others.nes belongs to another user (it can when the fuzzer runs as root).
    bool OthersOwned() const { return othersOwned_; }
    // Any of the save's temporary files left in the folder.
    bool HasLeftovers() const {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path_.c_str()), closedir);
        if (!dir) return false;
        while (const dirent* entry = readdir(dir.get())) {
            if (std::strncmp(entry->d_name, ".tamlo-", 7) == 0) return true;
        }
        return false;
    }
    void Remove() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

private:
    void Make() {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
        pattern += "/tamlo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) Fail("cannot make a folder for the script's files");
        path_ = pattern;
        auto makeFile = [&](const char* name, size_t size, mode_t mode) {
            const std::string file = path_ + "/" + name;
            const Descriptor fd(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            if (fd.get() < 0 || ::write(fd.get(), demoFile_.data(), size) != ssize_t(size) || chmod(file.c_str(), mode) != 0) {
                Fail("cannot make the script's files");
            }
            return file;
        };
        makeFile("read-only.nes", demoFile_.size(), 0444);
        makeFile("short.nes", 40, 0644);
        othersOwned_ = chown(makeFile("others.nes", demoFile_.size(), 0644).c_str(), 65534, 65534) == 0;
        // Writable by everyone, so replacing it succeeds whoever owns it.
        (void)chown(makeFile("others-writable.nes", demoFile_.size(), 0666).c_str(), 65534, 65534);
        if (mkdir((path_ + "/folder").c_str(), 0755) != 0 || mkfifo((path_ + "/fifo").c_str(), 0644) != 0 ||
            symlink("saved.nes", (path_ + "/link.nes").c_str()) != 0 ||
            symlink("nothing.nes", (path_ + "/dangling.nes").c_str()) != 0 || !MakeSocket(path_ + "/socket")) {
            Fail("cannot make the script's files");
        }
    }

    // A Unix socket at `path`, or, where the path is too long for one, a FIFO: either is not a
    // regular file, and a socket cannot even be opened.
    static bool MakeSocket(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return mkfifo(path.c_str(), 0644) == 0;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        return fd.get() >= 0 && bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    const std::vector<uint8_t>& demoFile_;
    std::string path_;
    bool othersOwned_ = false;
};

// A file's bytes and mode as found, or nothing for a path that is not a readable regular file.
struct FileState {
    bool regular = false;
    mode_t mode = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const FileState&) const = default;
};
// Into `state`, whose buffer is kept: a cartridge's quarter megabyte taken afresh for every read
// is faulted in page by page.
void ReadState(const std::string& path, FileState& state) {
    state.regular = false;
    state.mode = 0;
    state.bytes.clear();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return;
    state.regular = true;
    state.mode = st.st_mode;
    state.bytes.resize(size_t(st.st_size));
    if (read(fd.get(), state.bytes.data(), state.bytes.size()) != ssize_t(state.bytes.size())) Fail("cannot read a file back");
}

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
// The banks an input loaded and those its script left, and a cartridge read back, kept from
// input to input: their memory taken afresh every time costs more than the checks that use them.
Banks loadedBanks, editedBanks;
RomImage reloaded;

void Sync() {
    const Banks& banks = Rom().banks;
    for (size_t b = 0; b < shadow.size(); ++b) {
        if (shadow[b] != banks[b]) CopyBank(shadow[b], banks[b]);
    }
}

struct ByteRange {
    size_t bank = 0, begin = 0, end = 0;
    bool Holds(size_t b, size_t offset) const { return b == bank && offset >= begin && offset < end; }
};

// The parameter record a cycle may write: the selected entry's, while the object list's grab
// holds it with the button down; empty otherwise.
ByteRange DragRecord() {
    const Document& doc = Doc();
    const ViewState& view = St();
    if (view.objects.selectedOffset < 0 || !view.pointer.buttonDown || !doc.cart.usable) return {};
    // The object table and records are read through the bank-1 window.
    constexpr int kTableBank = 1;
    const RomImage& rom = doc.cart.rom;
    const unsigned entry = unsigned(view.level.Header().objectEntry) + unsigned(view.objects.selectedOffset);
    const KindRow* row = KindRowForCode(rom.ReadByte(kTableBank, entry + 1));
    ByteRange range;
    if (row && view.objects.grab.dragging) {
        const unsigned record = RecordAddress(*row, rom.ReadByte(kTableBank, entry + 2));
        size_t b, offset;
        if (rom.Locate(kTableBank, record, b, offset)) range = {b, offset, offset + size_t(row->recordSize)};
    }
    return range;
}

void CheckedCycle() {
    Sync();
    const ByteRange allowed = DragRecord();
    S().DrawFrame();
    S().StatusText();
    const Banks& banks = Rom().banks;
    for (size_t b = 0; b < shadow.size(); ++b) {
        if (shadow[b] == banks[b]) continue;
        for (size_t offset = 0; offset < shadow[b].size(); ++offset) {
            if (shadow[b][offset] != banks[b][offset] && !allowed.Holds(b, offset)) {
                std::fprintf(stderr, "bank %zu offset 0x%04zx: 0x%02x -> 0x%02x\n", b, offset, shadow[b][offset],
                             banks[b][offset]);
                Fail(allowed.end ? "a drag cycle changed a byte outside the dragged object's record"
                                 : "a redraw cycle without a drag changed a byte");
            }
        }
        CopyBank(shadow[b], banks[b]);
    }
}

void Click(int x, int y) {
    S().PointerPress(x, y);
    S().PointerRelease(x, y);
}

// The centre of a cell of the unscrolled map view, in screen pixels.
int CellX(int column) { return kMapViewX + kSquareSize * column + kSquareSize / 2; }
int CellY(int row) { return kMapViewY + kSquareSize * row + kSquareSize / 2; }

// Where holding a view's arrows would stop nearest to `value`: steps of 5 from 0, or the end.
void ScrollView(const char* name, bool vertical, int value) {
    WidgetSet& widgets = S().view().widgets;
    const Widget* w = widgets.Find(name);
    if (!w) return;
    const int content = vertical ? w->contentHeight : w->contentWidth;
    const int view = vertical ? w->viewHeight : w->viewWidth;
    const int end = std::max(content - view, 0);
    const int reached = value >= end ? end : value / 5 * 5;
    if (vertical) {
        widgets.SetScrollY(name, reached);
    } else {
        widgets.SetScrollX(name, reached);
    }
}

// What an input may still spend (see EditInput.h).
struct Budget {
    int levelChanges = kMaxLevelChanges, cycles = kMaxCycles, fileOps = kMaxFileOps, mapEdits = kMaxMapEdits,
        useSearches = kMaxUseSearches;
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

// The menus are reached with the button up: a drag under way ends first.
void ReleaseForMenu() {
    const PointerState& pointer = St().pointer;
    if (!pointer.buttonDown) return;
    S().PointerRelease(pointer.x, pointer.y);
    CheckedCycle();
}

// --- The map tools

// The bank bytes of a level's map: its cells' CPU addresses read with the map's bank switched in,
// as ranges (a map may run on from the switched window into the fixed bank).
std::vector<ByteRange> MapBytes(const LevelHeader& h) {
    const int64_t cells = int64_t(std::max(h.width, 0)) * std::max(h.height, 0);
    std::vector<ByteRange> ranges;
    for (int64_t i = 0; i < cells; ++i) {
        size_t bank, offset;
        if (!Rom().Locate(h.mapBank, unsigned(h.mapAddress) + unsigned(i), bank, offset)) continue;
        if (!ranges.empty() && ranges.back().bank == bank && ranges.back().end == offset) {
            ++ranges.back().end;
        } else {
            ranges.push_back({bank, offset, offset + 1});
        }
    }
    return ranges;
}

// The banks before a map tool's action, to find what it changed.
Banks toolShadow;

// Whether the journal's last step is of `level` and holds exactly the `changed` bytes that differ
// between `before` and `banks`, with those values before and after.
bool TopStepIsExactly(const EditJournal& journal, int level, size_t changed, const Banks& before, const Banks& banks) {
    const JournalStep step = journal.CanUndo() ? journal.UndoStep() : JournalStep{-1, {}, {}};
    bool exact = step.level == level && step.changes.size() == changed;
    for (const ByteChange& c : step.changes) {
        exact = exact && c.bank < before.size() && c.offset < before[c.bank].size() &&
                before[c.bank][c.offset] == c.before && banks[c.bank][c.offset] == c.after;
    }
    return exact;
}

// Runs an action of the map tools and checks that it changed only bytes of the map of the level
// shown. One made whole with the button up before and after (press to release, or no press)
// must be one undo step of exactly the bytes it changed, or leave the journal alone when it
// changed none. Returns how many bytes changed.
template <class Action>
size_t ToolChecked(Action action) {
    Banks& before = toolShadow;
    const Banks& banks = Rom().banks;
    for (size_t b = 0; b < before.size(); ++b) {
        if (before[b] != banks[b]) CopyBank(before[b], banks[b]);
    }
    const LevelHeader header = St().level.header;
    const int level = S().Level();
    const EditJournal& journal = Doc().journal;
    const auto idle = [] { return !St().pointer.buttonDown && !Doc().journal.StepOpen(); };
    const bool idleBefore = idle();
    const size_t stepsBefore = journal.StepCount();
    action();

    std::vector<ByteRange> map;
    bool mapFound = false;
    size_t changed = 0;
    for (size_t b = 0; b < before.size(); ++b) {
        if (before[b] == banks[b]) continue;
        for (size_t offset = 0; offset < before[b].size(); ++offset) {
            if (before[b][offset] == banks[b][offset]) continue;
            ++changed;
            if (!mapFound) {
                map = MapBytes(header);
                mapFound = true;
            }
            if (std::none_of(map.begin(), map.end(), [&](const ByteRange& r) { return r.Holds(b, offset); })) {
                std::fprintf(stderr, "bank %zu offset 0x%04zx: 0x%02x -> 0x%02x; level %d, map bank %d at 0x%04x\n", b,
                             offset, before[b][offset], banks[b][offset], level, header.mapBank, unsigned(header.mapAddress));
                Fail("a map tool changed a byte outside the map of the level shown");
            }
        }
    }
    if (idleBefore && idle()) {
        if (changed == 0 && journal.StepCount() != stepsBefore) Fail("a map tool's action that changed no byte changed the journal");
        if (changed > 0) {
            if (!TopStepIsExactly(journal, level, changed, before, banks)) {
                Fail("a map tool's edit is not one undo step of exactly the bytes it changed");
            }
        }
    }
    for (size_t b = 0; b < before.size(); ++b) {
        if (before[b] != banks[b]) CopyBank(before[b], banks[b]);
    }
    return changed;
}

// A pointer action, checked as the map tools' while a tool other than Select or a stamp takes the
// presses and no object drag is under way (a cycle would move the object; a press in Select may
// grab one).
template <class Action>
void Pointer(Action action) {
    const ToolState& t = St().tools;
    if ((t.tool != Tool::Select || t.stamp) && !St().objects.grab.dragging) {
        ToolChecked(action);
    } else {
        action();
    }
}

// An action that cannot grab an object (the right button, Escape), checked as the map tools'
// unless an object drag is under way: then its pointer move drags the object, or Escape puts it
// back and must leave no drag and no step open.
template <class Action>
void UnlessDragging(Action action, bool letsGo = false) {
    if (!St().objects.grab.dragging) {
        ToolChecked(action);
        return;
    }
    action();
    if (letsGo && !S().ChangeOpen() && (St().objects.grab.dragging || Doc().journal.StepOpen())) {
        Fail("an object drag let go left the drag or its step open");
    }
}

// Whether the input can still afford a press the tools take: a fill or a stamp placed may write
// every cell of a map.
bool AffordPress() {
    const ToolState& t = St().tools;
    return !(t.tool == Tool::Fill || t.stamp) || Budget::Take(budget.mapEdits);
}

// Chooses a tool for a press to come as a user's hand does: the button released, and a cycle to
// end an object drag. False when the input cannot afford that cycle or the press.
bool ReadyForTool(Tool tool) {
    const PointerState pointer = St().pointer;
    if (pointer.buttonDown) Pointer([&] { S().PointerRelease(pointer.x, pointer.y); });
    if (St().objects.grab.dragging && S().Usable()) {
        if (!Budget::Take(budget.cycles)) return false;
        CheckedCycle();
    }
    ToolChecked([tool] { S().SetTool(tool); });
    return AffordPress();
}

// The text of the script's last Copy.
std::string clipboard;

// A copied block's text reads back as the squares of the rectangle, or of the selected cell, that
// the map holds (cell (x, y) at mapAddress + x + y * width).
void CheckCopied(const std::string& text) {
    if (!S().Usable()) return;
    Block block;
    std::string error;
    if (!BlockFromText(text, block, error)) Fail("a copied block's text does not read back");
    const LevelState& level = St().level;
    const LevelHeader& h = level.header;
    const CellRect rect = St().tools.rect.value_or(CellRect{level.selectedX, level.selectedY, 1, 1});
    if (block.width != rect.width || block.height != rect.height) Fail("a copied block is not the size of what was copied");
    for (const Cell cell : RectCells(rect)) {
        if (cell.x < 0 || cell.y < 0 || cell.x >= h.width || cell.y >= h.height) continue;
        const int square = Rom().ReadByte(h.mapBank, unsigned(h.mapAddress) + unsigned(cell.x + cell.y * h.width));
        if (block.At(cell.x - rect.x, cell.y - rect.y) != square) Fail("a copied block does not hold the map's squares");
    }
}

// The clipboard pasted and placed at the marked rectangle's top left, where it was just copied
// from with the button up: the map holds those squares already. The map view scrolls to show
// that cell and back; the stamp stays, as after any placing.
void PlaceBack() {
    const std::optional<CellRect> rect = St().tools.rect;
    if (!rect || !S().Usable() || St().pointer.buttonDown || St().objects.grab.dragging) return;
    if (!S().Paste(clipboard) || !AffordPress()) return;
    Widget* map = S().view().widgets.Find(kMapWidget);
    if (!map) return;
    const int scrollX = map->scrollX, scrollY = map->scrollY;
    ::ScrollView(*map, int64_t(rect->x) * kSquareSize - scrollX, int64_t(rect->y) * kSquareSize - scrollY);
    const int x = map->x + rect->x * kSquareSize - map->scrollX + kSquareSize / 2;
    const int y = map->y + rect->y * kSquareSize - map->scrollY + kSquareSize / 2;
    if (ToolChecked([&] { Click(x, y); }) != 0) Fail("a block copied and placed back where it came from changed a byte");
    map->scrollX = scrollX;
    map->scrollY = scrollY;
}

// --- Squares and the palette

// Where byte i of `count` from `address`, with `bank` switched in, lies; unmapped ones marked.
struct DefinitionByte {
    size_t bank = 0, offset = 0;
    bool mapped = false;
};
std::vector<DefinitionByte> DefinitionBytes(int bank, unsigned address, int count) {
    std::vector<DefinitionByte> bytes(size_t(count), DefinitionByte{});
    for (int i = 0; i < count; ++i) {
        DefinitionByte& b = bytes[size_t(i)];
        b.mapped = Rom().Locate(bank, address + unsigned(i), b.bank, b.offset);
    }
    return bytes;
}

// A change of `square`, or of the palette without one, as its dialog makes it: Begin, the writes
// (index, value), End kept or cancelled; with `meddle`, another change begun and Undo and Redo
// tried halfway. Checked as the file's header says.
void DefinitionChange(std::optional<int> square, const std::vector<std::pair<int, int>>& writes, bool keep, bool meddle) {
    Banks& before = toolShadow;
    const Banks& banks = Rom().banks;
    for (size_t b = 0; b < before.size(); ++b) {
        if (before[b] != banks[b]) CopyBank(before[b], banks[b]);
    }
    const LevelHeader header = St().level.header;
    const int level = S().Level();
    const int bank = square ? header.squaresBank : header.paletteBank;
    const int count = square ? int(kSquareBytes) : kPaletteBytes;
    const unsigned address = square ? unsigned(header.squaresAddress) + kSquareBytes * unsigned(*square)
                                    : unsigned(header.paletteAddress) + kPaletteFirstByte;
    const std::vector<DefinitionByte> bytes = DefinitionBytes(bank, address, count);
    const EditJournal& journal = Doc().journal;
    const size_t stepsBefore = journal.StepCount();
    const bool undoBefore = journal.CanUndo(), redoBefore = journal.CanRedo();
    const bool inBank = std::all_of(bytes.begin(), bytes.end(), [&](const DefinitionByte& b) { return b.mapped && int(b.bank) == bank; });
    const bool offered = !square || (*square >= 0 && *square <= SquaresList::MaxSquareIndex(level));
    const bool allowed = S().Usable() && !S().ChangeOpen() && !journal.StepOpen() && offered && inBank;

    const bool begun = square ? S().BeginSquareChange(*square) : S().BeginPaletteChange();
    if (begun != allowed) Fail(begun ? "a change was begun that its bytes or the editor's state forbid" : "a change its bytes allow was refused");
    std::vector<int> expected(size_t(count), -1);  // the value last written per index
    if (begun) {
        for (size_t i = 0; i <= writes.size(); ++i) {
            if (meddle && i == writes.size() / 2 &&
                (S().BeginSquareChange(0) || S().BeginPaletteChange() || S().Undo() || S().Redo())) {
                Fail("another change, an undo or a redo was let in while a change was open");
            }
            if (i == writes.size()) break;
            const auto [index, value] = writes[i];
            if (square) {
                S().SetSquareByte(index, uint8_t(value));
            } else {
                S().SetPaletteByte(index, uint8_t(value));
            }
            if (index >= 0 && index < count) expected[size_t(index)] = value;
        }
        S().EndChange(keep);
        if (S().ChangeOpen() || journal.StepOpen()) Fail("a change stayed open after its end");
    }

    size_t changed = 0;
    for (size_t b = 0; b < before.size(); ++b) {
        if (before[b] == banks[b]) continue;
        for (size_t offset = 0; offset < before[b].size(); ++offset) {
            if (before[b][offset] == banks[b][offset]) continue;
            ++changed;
            const bool own = std::any_of(bytes.begin(), bytes.end(), [&](const DefinitionByte& d) {
                return d.mapped && d.bank == b && d.offset == offset;
            });
            if (!begun || !keep || !own) {
                std::fprintf(stderr, "bank %zu offset 0x%04zx: 0x%02x -> 0x%02x; level %d, %s bank %d at 0x%04x\n", b, offset,
                             before[b][offset], banks[b][offset], level, square ? "square" : "palette", bank, address);
                Fail(!begun ? "a refused change changed a byte"
                     : !keep ? "a cancelled change left a byte changed"
                             : "a kept change changed a byte outside the bytes of its square or palette");
            }
        }
    }
    if (begun && keep) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const DefinitionByte& d = bytes[i];
            if (expected[i] >= 0 && banks[d.bank][d.offset] != expected[i]) Fail("a kept change does not hold the value last written");
        }
    }
    if (changed == 0) {
        if (journal.StepCount() != stepsBefore || journal.CanUndo() != undoBefore || journal.CanRedo() != redoBefore) {
            Fail("a change that changed no byte changed the journal");
        }
    } else {
        if (!TopStepIsExactly(journal, level, changed, before, banks) || journal.CanRedo()) {
            Fail("a kept change is not one undo step of exactly the bytes it changed");
        }
    }
    for (size_t b = 0; b < before.size(); ++b) {
        if (before[b] != banks[b]) CopyBank(before[b], banks[b]);
    }
}

// Reads a change's writes (EditInput.h): indexes from -1 to `span`, the two ends outside the bytes.
std::vector<std::pair<int, int>> ChangeWrites(Reader& in, int span) {
    std::vector<std::pair<int, int>> writes(size_t(in.Byte() % kMaxChangeWrites));
    for (auto& [index, value] : writes) {
        index = in.Byte() % (span + 2) - 1;
        value = in.Byte();
    }
    return writes;
}

// Save as to a file of the script's folder. A save refused (by the file's kind or a full disk)
// leaves the file as it was; one that succeeds leaves exactly the cartridge, which reads back as
// the same banks; neither leaves its temporary file behind.
bool SaveTo(FileFolder& files, int kind) {
    const std::string path = files.Path(kind);
    static FileState before, after;
    static std::vector<uint8_t> cartridge;
    ReadState(path, before);
    const bool refused = kind == kFolder || kind == kMissingFolder || kind == kReadOnly || kind == kFifo ||
                         kind == kSocket || kind == kFullDisk || (kind == kOthers && files.OthersOwned());
    rlimit limit{};
    if (kind == kFullDisk) {
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit full = limit;
        full.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 64 << 10);
        setrlimit(RLIMIT_FSIZE, &full);
    }
    const bool saved = S().SaveAs(path);
    if (kind == kFullDisk) setrlimit(RLIMIT_FSIZE, &limit);
    if (files.HasLeftovers()) Fail("a save left its temporary file behind");
    ReadState(path, after);
    if (!saved) {
        if (S().Usable() && !refused) Fail("a save that nothing refuses failed");
        if (!(after == before)) Fail("a save that failed changed the file");
        return false;
    }
    if (refused) Fail("a save the file refuses succeeded");
    if (S().HasUnsavedEdits()) Fail("edits count as unsaved right after a save");
    Rom().CartridgeBytesInto(cartridge);
    if (!after.regular) Fail("the saved file cannot be read");
    if (after.bytes != cartridge) Fail("the saved file does not hold the cartridge");
    // Loaded from the bytes just read from the file, as the loader reads them.
    reloaded.LoadCartridgeBytes(after.bytes.data(), after.bytes.size());
    if (reloaded.banks != Rom().banks) Fail("a save and a load do not give the same banks");
    return true;
}

// File > Open of a file of the script's folder. What is not a regular file is refused and
// changes no byte; a file read becomes the banks that undoing every step must give back.
bool OpenFrom(FileFolder& files, int kind, Banks& loaded) {
    const std::string path = files.Path(kind);
    struct stat st;
    const bool readable = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    static Banks before;
    CopyBanks(before, Rom().banks);
    const bool usableBefore = S().Usable();
    S().Open(path);
    if (readable) {
        CopyBanks(loaded, Rom().banks);
        return true;
    }
    // A file that cannot be read keeps the cartridge that was open, as it was.
    if (Rom().banks != before) Fail("an Open that was refused changed the banks");
    if (S().Usable() != usableBefore) Fail("an Open that was refused changed whether the cartridge is usable");
    return false;
}

// Runs the script; returns whether a save marked a point of the journal other than its start.
bool RunScript(Reader& in, FileFolder& files, Banks& loaded) {
    bool saved = false;
    budget = Budget{};
    for (int action = 0; action < kMaxActions && !in.AtEnd(); ++action) {
        switch (in.Byte() % kOpCount) {
            case kMove: {
                const int x = in.X(), y = in.Y();
                Pointer([&] { S().PointerMove(x, y); });
                break;
            }
            case kPress: {
                const int x = in.X(), y = in.Y();
                if (AffordPress()) Pointer([&] { S().PointerPress(x, y); });
                break;
            }
            case kRelease: {
                const int x = in.X(), y = in.Y();
                Pointer([&] { S().PointerRelease(x, y); });
                break;
            }
            case kCycles: {
                const int n = in.Byte() % 4 + 1;
                for (int i = 0; i < n; ++i) Cycle();
                break;
            }
            case kClickCell: {
                const int column = in.Byte() % 12, row = in.Byte() % kMapRows;
                if (AffordPress()) Pointer([&] { Click(CellX(column), CellY(row)); });
                break;
            }
            case kClickSquare: {
                const int square = in.Byte() % 60, pitch = kSquareSize + 2;
                Pointer([&] {
                    Click(kPickerX + pitch * (square % 10) + kSquareSize / 2, kPickerY + pitch * (square / 10) + kSquareSize / 2);
                });
                break;
            }
            case kDrag: {
                int x = in.X(), y = in.Y();
                const int dx = in.SignedByte(), dy = in.SignedByte(), steps = in.Byte() % 4 + 1;
                if (!AffordPress()) break;
                Pointer([&] {
                    S().PointerPress(x, y);
                    for (int i = 0; i < steps; ++i) {
                        x += dx;
                        y += dy;
                        S().PointerMove(x, y);
                        Cycle();
                    }
                    S().PointerRelease(x, y);
                    Cycle();
                });
                break;
            }
            case kHold: {
                const int x = in.X(), y = in.Y(), cycles = in.Byte() % 16 + 1;
                if (!AffordPress()) break;
                Pointer([&] {
                    S().PointerPress(x, y);
                    for (int i = 0; i < cycles; ++i) Cycle();
                    S().PointerRelease(x, y);
                });
                break;
            }
            case kScroll: {
                const int view = in.Byte() % 4;
                ScrollView(view < 2 ? "Level" : "SquaresList", view % 2 == 1, in.Word());
                break;
            }
            case kUndo: S().Undo(); break;
            case kRedo: S().Redo(); break;
            case kRight:
                if (Budget::Take(budget.levelChanges)) S().StepLevel(1);
                break;
            case kLeft:
                if (Budget::Take(budget.levelChanges)) S().StepLevel(-1);
                break;
            case kShow: {
                const int level = in.Byte() % 50;
                if (Budget::Take(budget.levelChanges)) S().ShowLevel(level);
                break;
            }
            case kWheel: {
                const int x = in.X(), y = in.Y(), notches = in.SignedByte() % 8;
                S().PointerWheel(x, y, notches, in.Byte() % 2 == 1);
                break;
            }
            case kJump: {
                static constexpr int kJumps[] = {-50, 50, -10, 10};
                const int delta = kJumps[in.Byte() % 4];
                if (Budget::Take(budget.levelChanges)) S().JumpLevel(delta);
                break;
            }
            case kSave: {
                const int kind = in.Byte() % kFileKinds;
                if (!Budget::Take(budget.fileOps)) break;
                ReleaseForMenu();
                saved |= SaveTo(files, kind);
                break;
            }
            case kOpen: {
                const int kind = in.Byte() % kFileKinds;
                if (budget.levelChanges <= 0 || !Budget::Take(budget.fileOps)) break;
                --budget.levelChanges;
                ReleaseForMenu();
                // A file read starts an empty journal: no save marks it yet.
                if (OpenFrom(files, kind, loaded)) saved = false;
                break;
            }
            case kTool: {
                const auto tool = Tool(in.Byte() % 4);
                ToolChecked([tool] { S().SetTool(tool); });
                break;
            }
            case kGrid: ToolChecked([] { S().SetGrid(!S().Grid()); }); break;
            case kBrush: {
                const int column = in.Byte() % 12, row = in.Byte() % kMapRows;
                const int dx = in.SignedByte(), dy = in.SignedByte(), moves = in.Byte() % 8 + 1;
                if (!ReadyForTool(Tool::Brush)) break;
                ToolChecked([&] {
                    int x = CellX(column), y = CellY(row);
                    S().PointerPress(x, y);
                    for (int i = 0; i < moves; ++i) {
                        x += dx;
                        y += dy;
                        S().PointerMove(x, y);
                        Cycle();
                    }
                    S().PointerRelease(x, y);
                });
                break;
            }
            case kRectangle: {
                const int column = in.Byte() % 12, row = in.Byte() % kMapRows;
                const int x = in.X(), y = in.Y();
                if (!ReadyForTool(Tool::Rectangle)) break;
                ToolChecked([&] {
                    S().PointerPress(CellX(column), CellY(row));
                    S().PointerMove(x, y);
                    Cycle();
                    S().PointerRelease(x, y);
                });
                break;
            }
            case kFillCell: {
                const int column = in.Byte() % 12, row = in.Byte() % kMapRows;
                if (ReadyForTool(Tool::Fill)) ToolChecked([&] { Click(CellX(column), CellY(row)); });
                break;
            }
            case kCopy: {
                const bool placeBack = in.Byte() % 2 == 1;
                ToolChecked([] { clipboard = S().Copy(); });
                CheckCopied(clipboard);
                if (placeBack) PlaceBack();
                break;
            }
            case kPaste: {
                const std::string text = in.Byte() % 2 == 1 ? in.Text(size_t(in.Word() % kMaxPasteText)) : clipboard;
                ToolChecked([&] { S().Paste(text); });
                break;
            }
            case kRightPress: {
                const int x = in.X(), y = in.Y();
                UnlessDragging([&] { S().PointerRightPress(x, y); });
                break;
            }
            case kEscape: UnlessDragging([] { S().Escape(); }, true); break;
            case kReplace:
                if (Budget::Take(budget.mapEdits)) ToolChecked([] { S().ReplaceSquare(); });
                break;
            case kSquareChange: {
                const int square = in.Byte() % (SquaresList::MaxSquareIndex(S().Level()) + 2);
                const std::vector<std::pair<int, int>> writes = ChangeWrites(in, int(kSquareBytes));
                const int end = in.Byte();
                DefinitionChange(square, writes, end % 2 == 1, end / 2 % 2 == 1);
                break;
            }
            case kPaletteChange: {
                const std::vector<std::pair<int, int>> writes = ChangeWrites(in, kPaletteBytes);
                const int end = in.Byte();
                DefinitionChange(std::nullopt, writes, end % 2 == 1, end / 2 % 2 == 1);
                break;
            }
            case kUses: {
                const int level = in.Byte() % kLevelCount;
                const int square = in.Byte() % (SquaresList::MaxSquareIndex(level) + 1);
                if (!Budget::Take(budget.useSearches)) break;
                (void)SquareUses(Rom(), level, square);
                (void)PaletteUsers(Rom(), level);
                break;
            }
        }
    }
    return saved;
}

// Takes back the journal's last step straight from its record, without the editor.
void UndoFromJournal() {
    EditJournal& journal = Doc().journal;
    const JournalStep step = journal.UndoStep();
    journal.StepBack();
    for (size_t i = step.changes.size(); i-- > 0;) {
        Rom().PutBankByte(step.changes[i].bank, step.changes[i].offset, step.changes[i].before);
    }
}
void RedoFromJournal() {
    EditJournal& journal = Doc().journal;
    const JournalStep step = journal.RedoStep();
    journal.StepForward();
    for (const ByteChange& change : step.changes) Rom().PutBankByte(change.bank, change.offset, change.after);
}

// Every step taken back: a step of the level shown through the Edit menu's Undo, any other
// straight from the journal, since showing its level would cost a load and the check only
// needs the banks; the journal also takes the steps the editor refuses (damaged data met on the
// way leaves no usable cartridge). Returns how many steps that was.
int UndoEverything() {
    int steps = 0;
    const EditJournal& journal = Doc().journal;
    for (; journal.CanUndo(); ++steps) {
        if (journal.UndoStep().level != S().Level() || !S().Undo()) UndoFromJournal();
    }
    return steps;
}

// Redoes as many steps, in the same way.
void Redo(int steps) {
    const EditJournal& journal = Doc().journal;
    for (; steps > 0 && journal.CanRedo(); --steps) {
        if (journal.RedoStep().level != S().Level() || !S().Redo()) RedoFromJournal();
    }
}

// The save and load of a file, in memory: the script's Save actions went through real files.
void CheckSaveAndLoad() {
    static std::vector<uint8_t> file;
    Rom().CartridgeBytesInto(file);
    reloaded.LoadCartridgeBytes(file.data(), file.size());
    if (reloaded.banks != Rom().banks) Fail("a save and a load do not give the same banks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> demoFile = DemoFile();
    static const Banks demo = BanksOf(demoFile);
    // A write past the size limit of the full-disk saves fails instead of ending the process.
    static const bool ignoreFileSizeSignal = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)ignoreFileSizeSignal;
    const AfreshAtInputEnd afresh;
    FileFolder files(demoFile);

    Reader in(data, size);
    Banks& loaded = loadedBanks;
    CopyBanks(loaded, demo);
    ApplyPatches(in, loaded);
    // File > Open of the patched file; a script that starts by showing a level has the Open show
    // that level rather than level 0 and then that one: a second load.
    int openLevel = 0;
    if (in.Peek() % kOpCount == kShow) {
        in.Byte();
        openLevel = in.Byte() % 50;
    }
    S().OpenBytes(FileOf(loaded), openLevel);
    CopyBanks(shadow, loaded);

    clipboard.clear();
    CopyBanks(toolShadow, loaded);
    const bool savedMidway = RunScript(in, files, loaded);
    const PointerState pointer = St().pointer;
    if (pointer.buttonDown) Pointer([&] { S().PointerRelease(pointer.x, pointer.y); });
    CheckedCycle();
    files.Remove();

    CopyBanks(editedBanks, Rom().banks);
    const int steps = UndoEverything();
    if (Rom().banks != loaded) Fail("undoing every step does not give back the banks loaded");
    if (!savedMidway && S().Usable() && S().HasUnsavedEdits()) Fail("edits count as unsaved after undoing them all");
    Redo(steps);
    if (Rom().banks != editedBanks) Fail("redoing the undone steps does not give back the edited banks");
    CheckSaveAndLoad();
    // Its memory goes with the input: libFuzzer runs an input again, to look for a leak, whenever
    // it leaves more allocations than it found.
    std::string().swap(clipboard);
    return 0;
}
