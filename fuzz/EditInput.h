// The input of the fuzz_edits target: patches to the demo cartridge's banks, then an editor
// script. The target reads it and the seed maker writes it; bytes missing at the end read as 0.
//
//   1 byte   number of patches P
//   P patches, each a tag byte (tag % 4) and its fields (words little-endian):
//     0 set    bank, word offset, value               one byte
//     1 fill   bank, word offset, word length, value  a run of one value
//     2 bytes  bank, word offset, count n, n bytes    a run of given bytes
//     3 word   bank, word offset, word value          a little-endian word, as pointers are
//   The bank is taken % 16 and the offset % 0x4000; bytes that would pass a bank's end are dropped.
//   Then actions until the input ends (at most kMaxActions), each an op byte (op % kOpCount) and
//   its fields; x and y are words giving screen pixels x % 680 - 20 and y % 500 - 20:
//     Move, Press, Release x, y: the pointer and the left button
//     Cycles n             n % 4 + 1 redraw cycles
//     ClickCell c, r       press and release on the map cell at view column c % 12, row r % 6
//     ClickSquare s        press and release on picker square s % 60 of the unscrolled view
//     Drag x, y, dx, dy, n press, then n % 4 + 1 times a move by (dx, dy) (signed bytes) and a
//                          cycle, then the release and a cycle
//     Hold x, y, n         press, n % 16 + 1 cycles, release: a scroll arrow held
//     Scroll w, v          widget view w % 4 (map x, map y, picker x, picker y) where holding its
//                          arrows would bring it nearest to v: a shortcut for many Hold cycles
//     Undo, Redo           the Edit menu's commands
//     Right, Left          the cursor keys
//     Show level           ShowLevel(level % 50), as the keys and undo do; as the script's first
//                          action it picks the level the Open shows instead (one load, not two)
//     Save f               Save as, to file f % kFileKinds of the input's own folder (FileKind)
//     Open f               File > Open of file f % kFileKinds
//     Wheel x, y, n, s     n (signed byte) % 8 wheel notches at (x, y), sideways when s is odd
//     Jump j               Home, End, Page Up or Page Down (j % 4)
//   The map tools (the keys and commands of EditorSession; a cell is one of the unscrolled view,
//   column c % 12, row r % 6, pressed at its centre; the ops that use a tool first release the
//   button and let a cycle end an object drag, as a user's hand does):
//     Tool t               SetTool(t % 4): Select, Brush, Rectangle, Fill
//     Grid                 the grid on or off
//     Brush c, r, dx, dy, n  the brush: press on cell (c, r), then n % 8 + 1 times a move by
//                          (dx, dy) (signed bytes) and a cycle, then the release
//     Rectangle c, r, x, y the rectangle tool: press on cell (c, r), move to (x, y), release
//     Fill c, r            the fill tool: press and release on cell (c, r)
//     Copy b               Copy, its text kept as the script's clipboard; with b odd and a
//                          rectangle marked, the text pasted and placed back where it came from
//     Paste k [n text]     k even: Paste of the clipboard; odd: of the next n % kMaxPasteText
//                          bytes (n a word; fewer where the input ends)
//     RightPress x, y      the right button
//     Escape, Replace      the Escape key; Edit > Replace of the selected cell's square
//   Squares and the palette, as their dialogs change them (their keys work while the button is
//   held, so it stays as it is; writes w are pairs of an index byte i and a value v):
//     Square s, n, n w, k  BeginSquareChange(s % (the level's last offered square + 2)), then
//                          n % kMaxChangeWrites times SetSquareByte(i % 19 - 1, v) (-1 and 17
//                          lie outside the square), then EndChange(k odd); with k / 2 odd, a
//                          second change begun and Undo and Redo tried halfway
//     Palette n, n w, k    the same with BeginPaletteChange and SetPaletteByte(i % 15 - 1, v)
//     Uses l, s            SquareUses of level l % 50 and its square s % (last offered + 1), and
//                          PaletteUsers of that level
//   After every cycle the status line is made, as the window's idle time does.
//   Level loads and cycles cost most of a run, so an input gets at most kMaxLevelChanges key
//   presses, jumps, Show and Open actions, kMaxCycles cycles, kMaxFileOps saves and opens,
//   kMaxMapEdits fills, replaces and presses with a stamp (each may write every cell of a map),
//   and kMaxUseSearches Uses (each reads every level's header and squares, several times a short
//   input's cost); the rest are skipped (their fields still read). Op 0, what runs of zero bytes
//   become, is the cheapest: a move.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace edit_input {

enum Patch : uint8_t { kSet, kFill, kBytes, kWord, kPatchKinds };

enum Op : uint8_t {
    kMove,
    kPress,
    kRelease,
    kCycles,
    kClickCell,
    kClickSquare,
    kDrag,
    kHold,
    kScroll,
    kUndo,
    kRedo,
    kRight,
    kLeft,
    kShow,
    kSave,
    kWheel,
    kJump,
    kOpen,
    kTool,
    kGrid,
    kBrush,
    kRectangle,
    kFillCell,
    kCopy,
    kPaste,
    kRightPress,
    kEscape,
    kReplace,
    kSquareChange,
    kPaletteChange,
    kUses,
    kOpCount
};

// The files a Save or Open names: each kind a user may name, made in a folder of the input's own.
enum FileKind : uint8_t {
    kPlainFile,      // saved.nes, missing until a save makes it
    kLink,           // a symbolic link to saved.nes
    kDanglingLink,   // a symbolic link to a file that does not exist
    kFolder,         // a folder
    kMissingFolder,  // a file in a folder that does not exist
    kReadOnly,       // the demo cartridge, mode 0444
    kOthers,         // the demo cartridge owned by another user, mode 0644 (when the fuzzer is root)
    kOthersWritable, // the same, mode 0666
    kFifo,           // a named pipe no one writes to
    kSocket,         // a Unix socket
    kShortFile,      // 40 bytes
    kFullDisk,       // saved.nes, with writes failing past 64 KiB as on a full disk
    kFileKinds
};

constexpr int kMaxActions = 256;
constexpr int kMaxLevelChanges = 3;
constexpr int kMaxCycles = 32;
constexpr int kMaxFileOps = 4;
constexpr int kMaxMapEdits = 4;
constexpr int kMaxUseSearches = 1;
constexpr int kMaxPasteText = 2048;
constexpr int kMaxChangeWrites = 8;
constexpr int kXSpan = 680, kXShift = 20, kYSpan = 500, kYShift = 20;

// Writes inputs in the layout above (for the seed maker).
class Writer {
public:
    explicit Writer(size_t patches) { bytes_.push_back(uint8_t(patches)); }

    Writer& Set(int bank, int offset, int value) { return Tag(kSet, bank, offset).Byte(value); }
    Writer& Fill(int bank, int offset, int length, int value) {
        return Tag(kFill, bank, offset).Word(length).Byte(value);
    }
    Writer& Bytes(int bank, int offset, const std::vector<uint8_t>& run) {
        Tag(kBytes, bank, offset).Byte(int(run.size()));
        bytes_.insert(bytes_.end(), run.begin(), run.end());
        return *this;
    }
    Writer& SetWord(int bank, int offset, int value) { return Tag(kWord, bank, offset).Word(value); }

    Writer& Do(Op op) { return Byte(op); }
    Writer& At(Op op, int x, int y) { return Byte(op).Word(x + kXShift).Word(y + kYShift); }
    Writer& Show(int level) { return Byte(kShow).Byte(level); }
    Writer& Cycles(int n) { return Byte(kCycles).Byte(n - 1); }
    Writer& ClickCell(int column, int row) { return Byte(kClickCell).Byte(column).Byte(row); }
    Writer& ClickSquare(int square) { return Byte(kClickSquare).Byte(square); }
    Writer& Drag(int x, int y, int dx, int dy, int steps) {
        return At(kDrag, x, y).Byte(uint8_t(int8_t(dx))).Byte(uint8_t(int8_t(dy))).Byte(steps - 1);
    }
    Writer& Hold(int x, int y, int cycles) { return At(kHold, x, y).Byte(cycles - 1); }
    Writer& Scroll(int view, int value) { return Byte(kScroll).Byte(view).Word(value); }
    Writer& Wheel(int x, int y, int notches, bool sideways) {
        return At(kWheel, x, y).Byte(uint8_t(int8_t(notches))).Byte(sideways);
    }
    Writer& Jump(int key) { return Byte(kJump).Byte(key); }
    Writer& Save(FileKind file) { return Byte(kSave).Byte(file); }
    Writer& Open(FileKind file) { return Byte(kOpen).Byte(file); }
    Writer& UseTool(int tool) { return Byte(kTool).Byte(tool); }
    Writer& Brush(int column, int row, int dx, int dy, int moves) {
        return Byte(kBrush).Byte(column).Byte(row).Byte(uint8_t(int8_t(dx))).Byte(uint8_t(int8_t(dy))).Byte(moves - 1);
    }
    Writer& Rectangle(int column, int row, int x, int y) {
        return Byte(kRectangle).Byte(column).Byte(row).Word(x + kXShift).Word(y + kYShift);
    }
    Writer& FillAt(int column, int row) { return Byte(kFillCell).Byte(column).Byte(row); }
    Writer& Copy(bool placeBack) { return Byte(kCopy).Byte(placeBack); }
    Writer& PasteCopied() { return Byte(kPaste).Byte(0); }
    Writer& PasteText(const std::string& text) {
        Byte(kPaste).Byte(1).Word(int(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Writer& RightPress(int x, int y) { return At(kRightPress, x, y); }
    // Writes are (index, value) pairs, the index from -1 (outside the bytes) on.
    Writer& SquareChange(int square, const std::vector<std::pair<int, int>>& writes, bool keep, bool meddle = false) {
        return Byte(kSquareChange).Byte(square).Change(writes, keep, meddle);
    }
    Writer& PaletteChange(const std::vector<std::pair<int, int>>& writes, bool keep, bool meddle = false) {
        return Byte(kPaletteChange).Change(writes, keep, meddle);
    }
    Writer& Uses(int level, int square) { return Byte(kUses).Byte(level).Byte(square); }

    const std::vector<uint8_t>& Result() const { return bytes_; }

private:
    Writer& Byte(int value) {
        bytes_.push_back(uint8_t(value));
        return *this;
    }
    Writer& Word(int value) { return Byte(value & 0xFF).Byte((value >> 8) & 0xFF); }
    Writer& Tag(Patch patch, int bank, int offset) { return Byte(patch).Byte(bank).Word(offset); }
    Writer& Change(const std::vector<std::pair<int, int>>& writes, bool keep, bool meddle) {
        Byte(int(writes.size()));
        for (const auto& [index, value] : writes) Byte(index + 1).Byte(value);
        return Byte(int(keep) | int(meddle) << 1);
    }

    std::vector<uint8_t> bytes_;
};

// Reads the layout above; past the end every read gives 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    int Peek() const { return at_ < size_ ? data_[at_] : 0; }
    int Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int Word() { return Byte() | Byte() << 8; }
    int SignedByte() { return int8_t(uint8_t(Byte())); }
    int X() { return Word() % kXSpan - kXShift; }
    int Y() { return Word() % kYSpan - kYShift; }
    // The next n bytes, or those left.
    std::string Text(size_t n) {
        n = std::min(n, size_ - std::min(at_, size_));
        if (n == 0) return {};
        std::string text(reinterpret_cast<const char*>(data_) + at_, n);
        at_ += n;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace edit_input
