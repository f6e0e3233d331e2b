// Writes the fuzzers' seed corpora.
//   fuzz_cartridge: the demo cartridge with short scripts of user actions, every damaged-cartridge
//   fixture, and small cartridges with unusual but legal data.
//   fuzz_edits: the demo unpatched; a script per level that drags the objects found under the
//   pointer, clicks a cell and a square, undoes and redoes; each damaged fixture's damage put
//   into the demo's level 0 as patches; per kind of file a user may name, a Save as and an Open;
//   the map tools on a few levels, and clipboard texts of each kind the paste refuses; square and
//   palette changes kept, cancelled and refused on a few levels, and on a demo whose level 0 has
//   its squares and palette moved across the fixed bank's start.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rom/CartridgeLayout.h"
#include "editor/EditorSession.h"
#include "fuzz/EditInput.h"
#include "level/ScreenLayout.h"
#include "objects/Enemy.h"
#include "objects/ObjectList.h"
#include "tools/CartridgeBuilder.h"
#include "tools/DamagedCartridges.h"

namespace {

bool WriteSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One step of the fuzz target's script: x, y and the operation, plus a level for operation 2.
// The target reads from the end of the script and takes an integer's first byte as its high
// byte, so each step is laid out back to front and the first step goes last.
struct Step {
    int op, x, y, level = -1;
};

std::vector<uint8_t> Script(const std::vector<Step>& steps) {
    std::vector<uint8_t> bytes;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const int x = it->x + 8, y = it->y + 8;
        if (it->level >= 0) bytes.push_back(uint8_t(it->level));
        bytes.insert(bytes.end(), {uint8_t(it->op), uint8_t(y & 0xFF), uint8_t(y >> 8),
                                   uint8_t(x & 0xFF), uint8_t(x >> 8)});
    }
    return bytes;
}

using edit_input::Writer;

// Bank-1 bytes of a whole cartridge file, read through the 0x8000 window.
int Bank1Byte(const std::vector<uint8_t>& file, unsigned address) {
    const size_t at = 16 + 0x4000 + (address - 0x8000);
    return address >= 0x8000 && address < 0xC000 && at < file.size() ? file[at] : 0xFF;
}
int Bank1Word(const std::vector<uint8_t>& file, unsigned address) {
    return Bank1Byte(file, address) | Bank1Byte(file, address + 1) << 8;
}

using layout::kLevelPointers, layout::kObjectTable;

// Level 0's blocks that a damaged fixture may break: the name text, the tile list and the
// object run, as (address in bank 1, bytes up to and with their end).
struct Block {
    unsigned address;
    std::vector<uint8_t> bytes;
};
std::vector<Block> LevelZeroBlocks(const std::vector<uint8_t>& file) {
    const unsigned header = unsigned(Bank1Word(file, kLevelPointers));
    std::vector<Block> blocks(3);
    blocks[0].address = unsigned(Bank1Word(file, header + 16)) + 2;
    for (unsigned a = blocks[0].address; a < blocks[0].address + 200; ++a) {
        blocks[0].bytes.push_back(uint8_t(Bank1Byte(file, a)));
        if (Bank1Byte(file, a) == 0xFF || Bank1Byte(file, a) == 0xFD) break;
    }
    blocks[1].address = unsigned(Bank1Word(file, header + 14));
    for (unsigned a = blocks[1].address; a < blocks[1].address + 5 * 80; a += 5) {
        for (unsigned k = 0; k < 5; ++k) blocks[1].bytes.push_back(uint8_t(Bank1Byte(file, a + k)));
        if (Bank1Byte(file, a) == 0 || Bank1Byte(file, a) == 0xFF) break;
    }
    blocks[2].address = kObjectTable;
    for (unsigned a = kObjectTable; a < kObjectTable + 3 * 80; a += 3) {
        for (unsigned k = 0; k < 3; ++k) blocks[2].bytes.push_back(uint8_t(Bank1Byte(file, a + k)));
        if (Bank1Byte(file, a) != 0) break;
    }
    return blocks;
}

bool damageReported = false;
void NoteMessage(const char*, const char*) { damageReported = true; }

// The demo's banks with an input's patches applied, opened, and cycled once: whether the
// editor reported damaged data.
bool ReportsDamage(const std::vector<uint8_t>& demoFile, const std::vector<Block>& patches) {
    EditorSession session(NoteMessage);
    damageReported = false;
    std::vector<uint8_t> file = demoFile;
    for (const Block& block : patches) {
        for (size_t k = 0; k < block.bytes.size(); ++k) file.at(16 + 0x4000 + block.address - 0x8000 + k) = block.bytes[k];
    }
    session.OpenBytes(file);
    session.DrawFrame();
    return damageReported;
}

// The damage of each fixture, found as the level-0 blocks that differ from the small cartridge
// it was made from, written over the demo's level 0 blocks in runs of at most 255 bytes.
bool WriteDamagedEditSeeds(const std::string& dir, const std::vector<uint8_t>& demoFile) {
    bool ok = true;
    const std::vector<Block> healthy = LevelZeroBlocks(SmallCartridge().FileBytes());
    const std::vector<Block> demoBlocks = LevelZeroBlocks(demoFile);
    for (const DamagedCartridge& damaged : DamagedCartridges()) {
        const std::vector<Block> blocks = LevelZeroBlocks(damaged.file);
        std::vector<Block> patches;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].bytes == healthy[i].bytes) continue;
            for (size_t at = 0; at < blocks[i].bytes.size(); at += 255) {
                const size_t n = std::min<size_t>(255, blocks[i].bytes.size() - at);
                patches.push_back({demoBlocks[i].address + unsigned(at),
                                   std::vector<uint8_t>(blocks[i].bytes.begin() + ptrdiff_t(at),
                                                        blocks[i].bytes.begin() + ptrdiff_t(at + n))});
            }
        }
        if (patches.empty() || !ReportsDamage(demoFile, patches)) {
            std::fprintf(stderr, "%s: its damage put into the demo is not reported\n", damaged.name.c_str());
            ok = false;
            continue;
        }
        Writer input(patches.size());
        for (const Block& patch : patches) input.Bytes(1, int(patch.address - 0x8000), patch.bytes);
        input.Cycles(2).ClickCell(1, 1).ClickSquare(3).Do(edit_input::kUndo).Do(edit_input::kRight).Cycles(1);
        ok &= WriteSeed(dir, "damaged-" + damaged.name, input.Result());
    }
    return ok;
}

// Where a press grabs an object of the shown level: one point per object entry, found by
// pressing on a grid over the map view, and for each the points where a press on the selected
// object grabs one of its ends or edges (ranged kinds).
struct GrabPoint {
    std::pair<int, int> whole;
    std::vector<std::pair<int, int>> parts;
};

// Presses at (x, y); the grabbed part (0 the whole object) or -1 when nothing was grabbed.
int ProbePress(EditorSession& session, int x, int y) {
    session.PointerPress(x, y);
    const Grab& grab = session.state().objects.grab;
    const int part = grab.dragging ? grab.grabbedPart : -1;
    session.PointerRelease(x, y);
    if (part >= 0) session.DrawFrame();  // the cycle that finds the button up ends the drag
    return part;
}

std::vector<GrabPoint> GrabPoints(EditorSession& session) {
    ObjectList& objects = session.state().objects;
    std::map<int, std::pair<int, int>> found;
    for (int y = kMapViewY + 2; y < kMapViewY + kMapPixelHeight; y += 6) {
        for (int x = kMapViewX + 2; x < kMapViewX + kMapViewWidth; x += 6) {
            if (ProbePress(session, x, y) >= 0) found.emplace(objects.selectedOffset, std::make_pair(x, y));
        }
    }
    std::vector<GrabPoint> grabs;
    for (const auto& [offset, point] : found) {
        GrabPoint grab{point, {}};
        std::map<int, std::pair<int, int>> parts;
        for (int y = kMapViewY + 1; y < kMapViewY + kMapPixelHeight; y += 3) {
            for (int x = kMapViewX + 1; x < kMapViewX + kMapViewWidth; x += 3) {
                // Selected by a press on it before each probe, as no probe could be sure to leave
                // it selected: only a selected object offers its ends and edges.
                ProbePress(session, point.first, point.second);
                const int part = ProbePress(session, x, y);
                if (part > 0 && objects.selectedOffset == offset) parts.emplace(part, std::make_pair(x, y));
            }
        }
        for (const auto& [part, at] : parts) grab.parts.push_back(at);
        grabs.push_back(grab);
    }
    return grabs;
}

// Per level: each object found under the pointer (at most four) dragged whole, then selected
// and dragged by each of its ends or edges; a cell and a square clicked, undo and redo; some
// levels also step away and back, jump, turn the wheel, scroll, or save.
bool WriteLevelEditSeeds(const std::string& dir, const std::vector<uint8_t>& demoFile) {
    EditorSession session(NoteMessage);
    session.OpenBytes(demoFile);
    bool ok = true;
    for (int level = 0; level < 50; ++level) {
        session.ShowLevel(level);
        Writer input(0);
        input.Show(level).Cycles(1);
        const std::vector<GrabPoint> grabs = GrabPoints(session);
        for (size_t i = 0; i < grabs.size() && i < 4; ++i) {
            const int dx = int(i % 2 ? 11 : -9), dy = int(i % 3 ? 8 : -7);
            const auto [x, y] = grabs[i].whole;
            if (grabs[i].parts.empty()) {
                input.Drag(x, y, dx, dy, 2);
                continue;
            }
            input.Drag(x, y, 0, 0, 1);  // selects it where it is, so its ends stay where they were found
            for (const auto& [px, py] : grabs[i].parts) input.Drag(px, py, dy, dx, 1);
        }
        input.ClickCell(level % 12, level % 6).ClickSquare(level % 60).Do(edit_input::kUndo).Do(edit_input::kRedo);
        input.Do(edit_input::kUndo);
        // Level loads cost most of a run: only a few seeds step away and back.
        if (level % 10 == 0) {
            input.Do(edit_input::kRight).Cycles(1).Do(edit_input::kLeft).Do(edit_input::kRedo);
            input.Scroll(0, 200).Hold(kMapViewX + kMapViewWidth - 3, kMapViewY + kMapPixelHeight + 4, 4);
        }
        if (level % 10 == 3) input.Wheel(kMapViewX + 100, kMapViewY + 50, -2, true).Wheel(kPickerX + 50, kPickerY + 50, -3, false).Cycles(1);
        if (level % 10 == 4) input.Jump(3).Cycles(1).Jump(0);
        if (level % 10 == 5) input.Save(edit_input::kPlainFile).Do(edit_input::kUndo);
        ok &= WriteSeed(dir, "level-" + std::to_string(level), input.Result());
    }
    return ok;
}

// Per kind of file a user may name: an edit, Save as to it, Open of it, another edit and undo.
bool WriteFileEditSeeds(const std::string& dir) {
    static const char* const kNames[edit_input::kFileKinds] = {
        "plain", "link", "dangling-link", "folder", "missing-folder", "read-only", "others", "others-writable",
        "fifo", "socket", "short", "full-disk"};
    bool ok = true;
    for (int kind = 0; kind < edit_input::kFileKinds; ++kind) {
        const auto file = edit_input::FileKind(kind);
        Writer input(0);
        input.ClickCell(1, 1).ClickSquare(3);
        if (file == edit_input::kLink) input.Save(edit_input::kPlainFile);  // a link to a file that exists
        input.Save(file).Open(file).ClickCell(2, 1).ClickSquare(4).Cycles(1);
        input.Do(edit_input::kUndo);
        ok &= WriteSeed(dir, std::string("file-") + kNames[kind], input.Result());
    }
    return ok;
}

// The map tools on a level: a square written, a brush stroke, a rectangle copied, placed back and
// filled; then either a stamp placed, dropped by the right button, and a replace, or a fill
// from a cell outside any rectangle, the eyedropper and a rectangle of raw presses. Level 0 also
// strokes with raw presses across a level change.
bool WriteToolEditSeeds(const std::string& dir) {
    using namespace edit_input;
    auto cellX = [](int column) { return kMapViewX + kSquareSize * column + kSquareSize / 2; };
    auto cellY = [](int row) { return kMapViewY + kSquareSize * row + kSquareSize / 2; };
    bool ok = true;
    for (int level : {0, 8, 17, 30, 49}) {
        Writer input(0);
        input.Show(level).Cycles(1).ClickCell(2, 1).ClickSquare(level % 7 + 1);
        input.Brush(1, 1, 40, 9, 6).Do(kGrid).Cycles(1);
        input.Rectangle(2, 1, cellX(5), cellY(3)).Copy(true).Do(kEscape).FillAt(3, 2).Do(kUndo);
        if (level % 2 == 0) {
            // The square to replace comes from the selected cell; the one to put, from the picker
            // while a tool is in use (in Select a picked square goes into the selected cell).
            input.PasteCopied().ClickCell(7, 3).RightPress(cellX(4), cellY(4)).UseTool(int(Tool::Select)).ClickCell(0, 0);
            input.UseTool(int(Tool::Brush)).ClickSquare(level % 5 + 2).Do(kReplace).Do(kUndo).Do(kRedo).Do(kEscape).Cycles(1);
        } else {
            input.Do(kEscape).FillAt(0, 5).RightPress(cellX(4), cellY(4)).Do(kUndo);
            input.UseTool(int(Tool::Rectangle)).Drag(cellX(8), cellY(4), -70, -30, 3).Copy(false).Cycles(1);
        }
        if (level == 0) {
            input.UseTool(int(Tool::Brush)).At(kPress, cellX(1), cellY(5)).At(kMove, cellX(6), cellY(0));
            input.Do(kRight).At(kMove, cellX(9), cellY(2)).At(kRelease, cellX(9), cellY(2)).Do(kUndo);
        }
        ok &= WriteSeed(dir, "tools-" + std::to_string(level), input.Result());
    }
    // Pasted texts: a block placed and dropped by Escape, then one refused for each reason; then a
    // copied cell placed while the fill tool is in use (the stamp goes first) and dropped by the right button.
    Writer paste(0);
    paste.PasteText("TamloEdit block 3x2\r\n1 2 3\r\n4 5 6\r\n").ClickCell(10, 4).Cycles(1).Do(kEscape);
    paste.PasteText("TamloEdit block 2x1\n300 1\n").PasteText("TamloEdit block 256x1\n1\n");
    paste.PasteText("TamloEdit block 2x2\n1 2\n3\n").PasteText("just words").PasteText("TamloEdit block 1x1\n255\n");
    paste.ClickCell(1, 1).Copy(false).UseTool(int(Tool::Fill)).PasteCopied().ClickCell(11, 5).RightPress(cellX(2), cellY(2));
    ok &= WriteSeed(dir, "tools-paste", paste.Result());
    return ok;
}

// Square and palette changes on a few levels: a square changed and kept (with writes outside its
// bytes), undone and redone; kept with its own values; cancelled with another change, Undo and
// Redo tried halfway; refused while a brush stroke is under way and for a square the picker does
// not offer; the palette kept and cancelled; the shared-use searches. Then level 0 with its
// squares and palette moved to cross 0xC000, where every change is refused.
bool WriteDefinitionEditSeeds(const std::string& dir, const std::vector<uint8_t>& demoFile) {
    using namespace edit_input;
    auto cellX = [](int column) { return kMapViewX + kSquareSize * column + kSquareSize / 2; };
    auto cellY = [](int row) { return kMapViewY + kSquareSize * row + kSquareSize / 2; };
    EditorSession session(NoteMessage);
    session.OpenBytes(demoFile);
    bool ok = true;
    for (int level : {0, 17, 30}) {
        session.ShowLevel(level);
        const int square = level % 7 + 1;
        damageReported = false;
        const bool squareChangeable = session.BeginSquareChange(square);
        session.EndChange(false);
        const bool paletteChangeable = session.BeginPaletteChange();
        session.EndChange(false);
        if (!squareChangeable || !paletteChangeable || damageReported) {
            std::fprintf(stderr, "level %d: the demo refuses a change of square %d or of the palette\n", level, square);
            ok = false;
            continue;
        }
        Writer input(0);
        input.Show(level).Cycles(1);
        input.SquareChange(square, {{0, 0x21}, {5, 0x33}, {16, 0xE4}, {17, 9}, {-1, 9}, {5, 0x34}}, true).Cycles(1);
        input.Do(kUndo).Do(kRedo).SquareChange(square, {{2, session.SquareByte(square, 2)}}, true);
        input.SquareChange(square, {{3, 0x10}, {16, 0x1B}, {3, 0x11}}, false, true).Cycles(1);
        input.UseTool(int(Tool::Brush)).At(kPress, cellX(2), cellY(2)).SquareChange(square, {{1, 0x40}}, true);
        input.At(kRelease, cellX(3), cellY(2)).SquareChange(SquaresList::MaxSquareIndex(level) + 1, {{1, 0x40}}, true);
        input.PaletteChange({{0, 0x0F}, {4, 0x21}, {12, 0x30}, {13, 1}}, true, true).Cycles(1);
        input.PaletteChange({{1, 0x16}, {-1, 0x16}}, false).Uses(level, square).Do(kUndo).Do(kUndo).Cycles(1);
        ok &= WriteSeed(dir, "definitions-" + std::to_string(level), input.Result());
    }

    const unsigned header = unsigned(Bank1Word(demoFile, kLevelPointers));
    std::vector<uint8_t> moved = demoFile;
    const auto putWord = [&](unsigned address, int word) {
        moved.at(16 + 0x4000 + address - 0x8000) = uint8_t(word & 0xFF);
        moved.at(16 + 0x4000 + address + 1 - 0x8000) = uint8_t(word >> 8);
    };
    // Square 0's last byte, and the palette's bytes from P+11 on, lie at 0xC000 and after.
    constexpr int kSquaresAt = 0xBFF0, kPaletteAt = 0xBFF5;
    putWord(header + 3, kSquaresAt);
    putWord(header + 12, kPaletteAt);
    session.OpenBytes(moved);
    damageReported = false;
    const bool refused = !session.BeginSquareChange(0) && !session.BeginPaletteChange() && damageReported;
    if (!refused || !session.Usable()) {
        std::fprintf(stderr, "level 0 with its squares and palette across 0xC000: the changes are not refused\n");
        ok = false;
    }
    Writer input(2);
    input.SetWord(1, int(header + 3 - 0x8000), kSquaresAt).SetWord(1, int(header + 12 - 0x8000), kPaletteAt);
    input.SquareChange(0, {{16, 0}}, true).SquareChange(1, {{0, 7}}, true).PaletteChange({{12, 0x2A}}, true);
    input.Uses(0, 0).Cycles(1);
    ok &= WriteSeed(dir, "definitions-refused", input.Result());
    return ok;
}

bool WriteEditSeeds(const std::string& dir, const std::vector<uint8_t>& demoFile) {
    bool ok = WriteSeed(dir, "demo", Writer(0).Result());
    ok &= WriteFileEditSeeds(dir);
    ok &= WriteToolEditSeeds(dir);
    ok &= WriteDefinitionEditSeeds(dir, demoFile);
    ok &= WriteLevelEditSeeds(dir, demoFile);
    ok &= WriteDamagedEditSeeds(dir, demoFile);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds CARTRIDGE_CORPUS_DIR EDITS_CORPUS_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    const CartridgeBuilder demo = DemoCartridge();
    if (!demo.error.empty()) {
        std::fprintf(stderr, "demo: %s\n", demo.error.c_str());
        return 1;
    }
    const std::vector<uint8_t> demoFile = demo.FileBytes();
    ok &= WriteSeed(dir, "demo.nes", demoFile);
    // Jump to a level, run frames, press, drag and release.
    for (int level : {5, 8, 12, 17, 30, 37, 49}) {
        const auto script = Script({{2, 0, 0, level}, {6, 0, 0}, {3, 120, 60}, {4, 140, 80},
                                    {4, 150, 90}, {5, 150, 90}, {3, 30, 300}, {9, 0, 0}, {1, 0, 0}});
        ok &= WriteSeed(dir, "demo-level-" + std::to_string(level) + ".nes", Cat(demoFile, script));
    }
    for (const DamagedCartridge& damaged : DamagedCartridges()) {
        ok &= !damaged.file.empty() && WriteSeed(dir, damaged.name + ".nes", damaged.file);
    }

    LevelSpec odd = SmallLevel(255);
    odd.tiles.push_back(TileLoad{5, 250, {UniformTile(1), UniformTile(2), UniformTile(3), UniformTile(1),
                                             UniformTile(2), UniformTile(3), UniformTile(1), UniformTile(2)}});
    odd.objects = {{6, 0, {0xF0, 0xFF, 0xFF, 0xFF, 100}}, {8, 0, {0x00, 0x01, 0x10, 0x00, 200, 10}},
                   {5, 0, {0x10, 0x00, 190, 5}}, {0, 0, {0x20, 0x00, 0, 255}}, {12, 0, {0xFF, 0xFF, 255}}};
    const CartridgeBuilder oddCartridge = SmallCartridgeWith(odd);
    if (!oddCartridge.error.empty()) std::fprintf(stderr, "odd values: %s\n", oddCartridge.error.c_str());
    std::vector<uint8_t> oddFile = oddCartridge.FileBytes();
    // The builder refuses a bank that does not exist; give the second tile-list entry one here.
    auto at = [&](int bank, int address) -> uint8_t& { return oddFile.at(16 + bank * 0x4000 + (address - 0x8000)); };
    const int header = at(1, 0x8070) | at(1, 0x8071) << 8;
    const int tileList = at(1, header + 14) | at(1, header + 15) << 8;
    at(1, tileList + 5) = 200;
    ok &= oddCartridge.error.empty() && WriteSeed(dir, "odd-values.nes", oddFile);

    ok &= WriteSeed(dir, "header-only.nes", std::vector<uint8_t>(16, 0));
    ok &= WriteEditSeeds(argv[2], demoFile);
    if (!ok) std::fprintf(stderr, "could not write every seed\n");
    return ok ? 0 : 1;
}
