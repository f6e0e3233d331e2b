// tamlo-diff: two cartridges compared level by level, as the editor sees them: the cells, squares,
// palette colours and objects each level changed, then the bytes that changed outside every
// level's data. Exit status as cmp and diff: 0 the same levels, 1 they differ, 2 trouble.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "editor/LevelTransfer.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"
#include "rom/RomImage.h"
#include "rom/Utf8Names.h"
#include "tools/LevelPicture.h"

#ifndef TAMLO_VERSION
// Fallback for builds that pass no version on the command line; only --version prints it.
#define TAMLO_VERSION "unknown"
#endif

namespace {

constexpr int kSame = 0;
constexpr int kDiffer = 1;
constexpr int kTrouble = 2;
// 16 MiB, 16,777,216 bytes: the limit Run hands to ReadWholeFile for each input.
constexpr size_t kMaxFileBytes = size_t(16) << 20;
// Bytes that stand before bank 0 in a cartridge file; MarkLevels adds them to turn a bank and
// offset into a file offset.
constexpr size_t kFileHeader = 16;
// Pixels per map square at scale 1. It has to agree with the 32 behind LevelPicture::width, or the
// frames miss their cells.
constexpr int kSquare = 32;
constexpr int kPictureGap = 16;
// Limits the printed list alone; the byte and range counts beside it stay complete.
constexpr int kMaxRangesShown = 20;

const char kUsageText[] =
    "usage: tamlo-diff [--places N] [--png DIR] A.nes B.nes\n"
    "       tamlo-diff --help | --version\n";
const char kHelpText[] =
    "Compares two cartridges level by level: for each level the cells changed (their\n"
    "count, and their places up to a limit), the squares and palette colours changed and\n"
    "the objects moved or stretched; then the bytes changed outside every level's data,\n"
    "as a count with ranges of file offsets.\n"
    "  --places N  list at most N changed cells of a level (default 10, 0 for none)\n"
    "  --png DIR   write DIR/level-NN.png for each changed level: A and B side by side,\n"
    "              the changed cells framed\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "Exit status: 0 the same levels, 1 the levels differ, 2 wrong arguments or a file\n"
    "that cannot be read.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamlo-diff: %s\n%sTry 'tamlo-diff --help' for more.\n", message.c_str(), kUsageText);
    return kTrouble;
}

// `digits` is a minimum width: Hex(15, 2) gives 0x0F, while a value needing more digits is printed
// in full.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// One input in two forms: the raw bytes serve the comparison outside the levels, the RomImage the
// comparison level by level.
struct Side {
    FileBytes file;
    RomImage rom;
};

// The bytes of a cartridge that belong to a level: header, map, square definitions, palette,
// tile list, name, object entries and records.
void MarkLevels(const RomImage& rom, std::vector<bool>& marks) {
    // Marks are indexed by file offset, so bank b, offset o becomes kFileHeader + b * kBankSize +
    // o. Addresses that Locate refuses are skipped. Marks are only ever set, never cleared, so
    // calling MarkLevels for both cartridges on one vector gives the union of their level data.
    auto mark = [&](int bank, unsigned address, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            size_t b, offset;
            if (rom.Locate(bank, address + i, b, offset)) marks[kFileHeader + b * kBankSize + offset] = true;
        }
    };
    const int bank = layout::kHeaderBank;
    for (int n = 0; n < layout::kLevelCount; ++n) {
        mark(bank, layout::kLevelPointers + 2u * unsigned(n), 2);
        const unsigned h = unsigned(rom.ReadWord(bank, layout::kLevelPointers + 2u * unsigned(n)));
        mark(bank, h, layout::kHeaderSize);
        const LevelHeader header = ReadLevelHeader(rom, n);
        mark(header.mapBank, unsigned(header.mapAddress), unsigned(header.width * header.height));
        // MaxSquareIndex is the last valid index, not a count, hence the + 1.
        mark(header.squaresBank, unsigned(header.squaresAddress),
             kSquareBytes * unsigned(SquaresList::MaxSquareIndex(n) + 1));
        mark(header.paletteBank, unsigned(header.paletteAddress) + kPaletteFirstByte,
             kPaletteLastByte - kPaletteFirstByte + 1);
        // The tile list up to its end mark, the name up to its end byte; each bounded.
        for (unsigned t = unsigned(header.tileList), k = 0; k < 64; ++k, t += 5) {
            // A first byte of 0 or 0xFF is the end mark and counts as one byte; any other starts a
            // 5-byte entry. Two entries and the mark make 5 + 5 + 1 = 11 bytes. The bound of 64
            // entries stops a list that has no end mark.
            const int first = rom.ReadByte(bank, t);
            mark(bank, t, first == 0 || first == 0xFF ? 1 : 5);
            if (first == 0 || first == 0xFF) break;
        }
        for (unsigned x = unsigned(header.nameBlock), k = 0; k < 512; ++k, ++x) {
            mark(bank, x, 1);
            const int byte = rom.ReadByte(bank, x);
            // The first two bytes of the block cannot end it, even when they hold 0xFD or 0xFF.
            // The end byte is already marked when the loop stops.
            if (k >= 2 && (byte == 0xFD || byte == 0xFF)) break;
        }
        std::vector<ObjectPlace> places;
        std::string ignored;
        // The result and message are ignored on purpose of marking: whatever places come back are
        // marked, and CompareLevel is where a failure gets reported.
        ReadObjectPlaces(rom, n, places, ignored);
        // Entries are 3 bytes long and begin with their level's number, so the run ends at the
        // first entry whose byte is not n, or after 40.
        unsigned entries = 0;
        while (entries < 40 && rom.ReadByte(bank, unsigned(header.objectEntry) + 3 * entries) == n) ++entries;
        mark(bank, unsigned(header.objectEntry), 3 * entries);
        for (const ObjectPlace& p : places) {
            // An object's code selects the table its record lies in; record r starts r *
            // recordSize bytes after that table's base.
            for (const auto& kind : layout::kObjectKinds) {
                if (kind.code == p.code) mark(bank, kind.base + unsigned(p.record * kind.recordSize), unsigned(kind.recordSize));
            }
        }
    }
}

// What CompareLevel found for one level. No lines means the level is the same in both cartridges,
// and Run bases the exit status on that.
struct LevelReport {
    std::vector<std::string> lines;
    // Column and row in squares. Every changed cell is kept here, also those beyond the --places
    // limit.
    std::vector<std::pair<int, int>> cells;  // the changed cells, for the picture
};

std::string FieldsText(const ObjectPlace& p) {
    std::string text;
    for (const auto& [name, value] : p.fields) text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(value);
    return text;
}

// Each side is read through its own header, and contents are compared rather than addresses: a map
// or palette that lies elsewhere but holds the same bytes adds no line. `places` limits only the
// cells listed in the text.
LevelReport CompareLevel(const RomImage& a, const RomImage& b, int n, int places) {
    LevelReport report;
    const LevelHeader ha = ReadLevelHeader(a, n), hb = ReadLevelHeader(b, n);
    // Cells are stored row by row, so with different widths the same index means different places.
    // `cells` then stays empty and the picture gets no frames.
    if (ha.width != hb.width) {
        report.lines.push_back("map width " + std::to_string(ha.width) + " -> " + std::to_string(hb.width) +
                               " squares; its cells are not compared");
    } else {
        const size_t count = size_t(ha.width) * size_t(ha.height);
        std::vector<uint8_t> ca(count), cb(count);
        a.ReadBytes(ha.mapBank, unsigned(ha.mapAddress), ca.data(), count);
        b.ReadBytes(hb.mapBank, unsigned(hb.mapAddress), cb.data(), count);
        std::string listed;
        int changed = 0;
        for (size_t i = 0; i < count; ++i) {
            if (ca[i] == cb[i]) continue;
            // With a width of 40, index 85 is column 85 % 40 = 5, row 85 / 40 = 2.
            const int x = int(i % size_t(ha.width)), y = int(i / size_t(ha.width));
            report.cells.emplace_back(x, y);
            // The counter goes up for every changed cell, listed or not, so the total stays right.
            // With places 2, the cells found at counts 0 and 1 are listed.
            if (changed++ < places) {
                listed += (listed.empty() ? ": " : ", ") + ("(" + std::to_string(x) + ", " + std::to_string(y) + ") ") +
                          std::to_string(ca[i]) + " -> " + std::to_string(cb[i]);
            }
        }
        // With places 0 nothing was listed, so the line gives the bare count without dots.
        if (changed > places && places > 0) listed += ", ...";
        if (changed) report.lines.push_back(std::to_string(changed) + (changed == 1 ? " cell" : " cells") + " changed" + listed);
    }
    std::string squares;
    for (int s = 0; s <= SquaresList::MaxSquareIndex(n); ++s) {
        uint8_t da[kSquareBytes], db[kSquareBytes];
        a.ReadBytes(ha.squaresBank, unsigned(ha.squaresAddress) + kSquareBytes * unsigned(s), da, kSquareBytes);
        b.ReadBytes(hb.squaresBank, unsigned(hb.squaresAddress) + kSquareBytes * unsigned(s), db, kSquareBytes);
        if (!std::equal(da, da + kSquareBytes, db)) squares += (squares.empty() ? "" : ", ") + std::to_string(s);
    }
    if (!squares.empty()) report.lines.push_back("squares changed: " + squares);
    std::string colours;
    for (int i = kPaletteFirstByte; i <= kPaletteLastByte; ++i) {
        const int pa = a.ReadByte(ha.paletteBank, unsigned(ha.paletteAddress) + unsigned(i));
        const int pb = b.ReadByte(hb.paletteBank, unsigned(hb.paletteAddress) + unsigned(i));
        if (pa == pb) continue;
        const int index = i - kPaletteFirstByte;
        // Entry 0 is the background; the rest are named group.colour in groups of three, groups
        // from 0 and colours from 1. Index 5 gives (5 - 1) / 3 = 1 and (5 - 1) % 3 + 1 = 2, so
        // "1.2".
        const std::string name = index == 0 ? "background" : std::to_string((index - 1) / 3) + "." + std::to_string((index - 1) % 3 + 1);
        colours += (colours.empty() ? "" : ", ") + name + " " + Hex(unsigned(pa), 2) + " -> " + Hex(unsigned(pb), 2);
    }
    if (!colours.empty()) report.lines.push_back("palette colours changed: " + colours);
    std::vector<ObjectPlace> oa, ob;
    std::string ea, eb;
    // Two separate calls, not joined by &&, so that both sides' messages are there to compare.
    const bool okA = ReadObjectPlaces(a, n, oa, ea), okB = ReadObjectPlaces(b, n, ob, eb);
    if (!okA || !okB) {
        // The same failure with the same message on both sides is no difference. Otherwise A's
        // message is shown if A failed, else B's. The lines gathered so far are kept, but no
        // objects are compared.
        if (okA != okB || ea != eb) report.lines.push_back("objects: " + (okA ? eb : ea));
        return report;
    }
    for (const ObjectPlace& p : oa) {
        // Objects are paired by entry number, not by position in the lists, so one removed entry
        // does not make all later ones look changed.
        const auto q = std::find_if(ob.begin(), ob.end(), [&](const ObjectPlace& o) { return o.entry == p.entry; });
        const std::string what = std::string(p.kind) + " at entry " + std::to_string(p.entry);
        if (q == ob.end()) {
            report.lines.push_back(what + " removed");
        } else if (q->code != p.code || q->record != p.record) {
            // Another code or record makes it a different object, so its fields are not compared.
            // The branch below may therefore pair fields by index, which relies on equal codes
            // giving the same fields in the same order.
            report.lines.push_back(what + " became " + q->kind + " record " + std::to_string(q->record));
        } else if (q->fields != p.fields) {
            std::string change;
            for (size_t i = 0; i < p.fields.size(); ++i) {
                if (p.fields[i].second == q->fields[i].second) continue;
                change += (change.empty() ? "" : ", ") + std::string(p.fields[i].first) + " " +
                          std::to_string(p.fields[i].second) + " -> " + std::to_string(q->fields[i].second);
            }
            // The fields differ in either case; equal spans mean that only the position changed.
            report.lines.push_back(what + (q->spans == p.spans ? " moved: " : " stretched: ") + change);
        }
    }
    // The loop above starts from A's objects and cannot see entries that exist only in B; this
    // second pass finds those.
    for (const ObjectPlace& q : ob) {
        if (std::none_of(oa.begin(), oa.end(), [&](const ObjectPlace& p) { return p.entry == q.entry; })) {
            report.lines.push_back(std::string(q.kind) + " at entry " + std::to_string(q.entry) + " added: " + FieldsText(q));
        }
    }
    return report;
}

// A and B side by side, the changed cells framed in both.
bool WritePicture(const std::string& path, const LevelPicture& a, const LevelPicture& b,
                  const std::vector<std::pair<int, int>>& cells, std::string& error) {
    // The palette stays empty, which marks the pixels as three bytes each. Rgb() brings both
    // inputs to that form, since each may have a palette of its own.
    LevelPicture both;
    both.width = a.width + kPictureGap + b.width;
    both.height = std::max(a.height, b.height);
    // Dark grey shows in the gap and below the shorter picture, if the heights differ.
    both.pixels.assign(size_t(both.width) * size_t(both.height) * 3, 0x40);
    auto paste = [&](const LevelPicture& p, int left) {
        const std::vector<uint8_t> rgb = p.Rgb();
        for (int y = 0; y < p.height; ++y) {
            // Rows are copied one at a time because the joined picture's rows are longer than the
            // source's; the factor 3 turns pixels into bytes.
            std::copy_n(rgb.begin() + ptrdiff_t(size_t(y) * size_t(p.width) * 3), size_t(p.width) * 3,
                        both.pixels.begin() + ptrdiff_t((size_t(y) * size_t(both.width) + size_t(left)) * 3));
        }
    };
    paste(a, 0);
    paste(b, a.width + kPictureGap);
    auto plot = [&](int x, int y) {
        // Clips frame pixels to the picture, so a cell beyond its edge cannot write outside
        // `pixels`.
        if (x < 0 || y < 0 || x >= both.width || y >= both.height) return;
        uint8_t* p = &both.pixels[(size_t(y) * size_t(both.width) + size_t(x)) * 3];
        p[0] = 255;
        p[1] = 255;
        p[2] = 0;
    };
    for (const auto& [cx, cy] : cells) {
        for (const int left : {0, a.width + kPictureGap}) {
            const int x0 = left + cx * kSquare, y0 = cy * kSquare;
            for (int k = 0; k < kSquare; ++k) {
                // Two pixels thick, drawn inside the square: cell (2, 1) in the left picture
                // covers x 64-95 and y 32-63, so its top edge is rows 32 and 33 and its bottom
                // edge rows 63 and 62.
                for (int t = 0; t < 2; ++t) {
                    plot(x0 + k, y0 + t);
                    plot(x0 + k, y0 + kSquare - 1 - t);
                    plot(x0 + t, y0 + k);
                    plot(x0 + kSquare - 1 - t, y0 + k);
                }
            }
        }
    }
    return WritePng(path, both, 1, error);
}

// Works in stages: options, both files, levels, bytes outside the levels, pictures. The text
// report is printed before any picture is tried, so trouble with pictures changes the exit status
// but not the report.
int Run(int argc, char** argv) {
    std::vector<std::string> names;
    std::string pngDir;
    int places = 10;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // A lone "-" counts as a file name, as does everything after "--".
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            names.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("%s%s", kUsageText, kHelpText);
            return 0;
        } else if (arg == "--version") {
            std::printf("tamlo-diff %s\n", TAMLO_VERSION);
            return 0;
        } else if (arg == "--places") {
            char* end = nullptr;
            // strtol reports overflow only through errno and never clears it, so an old value
            // would reject a good number.
            errno = 0;
            const long n = value ? std::strtol(value, &end, 10) : -1;
            // `!value` has to come first: without a value strtol never ran and `end` is still
            // null. `*end` rejects trailing text such as "10x".
            if (!value || errno || end == value || *end || n < 0 || n > 100000) {
                return UsageError("--places needs a whole number from 0 to 100000");
            }
            places = int(n);
            ++i;
        } else if (arg == "--png") {
            if (!value || !*value) return UsageError("--png needs a directory name");
            pngDir = value;
            ++i;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }
    if (names.size() != 2) return UsageError("two cartridge files are needed, got " + std::to_string(names.size()));
    Side side[2];
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (!ReadWholeFile(names[size_t(k)], side[k].file, error, kMaxFileBytes)) {
            std::fprintf(stderr, "tamlo-diff: %s\n", error.c_str());
            return kTrouble;
        }
        side[k].rom.LoadCartridgeBytes(side[k].file.data(), side[k].file.size());
    }
    const RomImage &a = side[0].rom, &b = side[1].rom;
    int status = kSame;
    std::vector<int> changedLevels;
    std::vector<std::vector<std::pair<int, int>>> changedCells;
    for (int n = 0; n < layout::kLevelCount; ++n) {
        const LevelReport report = CompareLevel(a, b, n, places);
        for (const std::string& line : report.lines) std::printf("level %d: %s\n", n, line.c_str());
        if (!report.lines.empty()) {
            status = kDiffer;
            // changedLevels and changedCells grow together; the picture loop uses one index for
            // both.
            changedLevels.push_back(n);
            changedCells.push_back(report.cells);
        }
    }
    // Bytes outside the levels, by file offset.
    const size_t size = std::max(side[0].file.size(), side[1].file.size());
    // Large enough for the longer file and for a full set of banks, since MarkLevels marks by bank
    // even where a file is shorter.
    std::vector<bool> marks(std::max(size, kFileHeader + size_t(kBankCount) * kBankSize), false);
    MarkLevels(a, marks);
    MarkLevels(b, marks);
    size_t count = 0;
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < size; ++i) {
        // -1 equals no byte value, so where one file has ended, each unmarked byte of the other
        // counts as changed.
        const int va = i < side[0].file.size() ? side[0].file[i] : -1;
        const int vb = i < side[1].file.size() ? side[1].file[i] : -1;
        if (va == vb || marks[i]) continue;
        ++count;
        // Range ends are inclusive. Changes at 20, 21 and 25 give 20-21 and 25; an unchanged or
        // marked byte in between starts a new range.
        if (!ranges.empty() && ranges.back().second + 1 == i) ranges.back().second = i;
        else ranges.emplace_back(i, i);
    }
    // These bytes are reported but leave `status` alone: cartridges that differ only here still
    // exit with 0.
    if (count) {
        std::string text;
        for (size_t r = 0; r < ranges.size() && r < size_t(kMaxRangesShown); ++r) {
            text += (r ? ", " : "") + Hex(unsigned(ranges[r].first), 5);
            if (ranges[r].second != ranges[r].first) text += "-" + Hex(unsigned(ranges[r].second), 5);
        }
        if (ranges.size() > size_t(kMaxRangesShown)) text += ", ...";
        std::printf("outside the levels: %zu byte%s changed in %zu range%s (file offsets): %s\n", count,
                    count == 1 ? "" : "s", ranges.size(), ranges.size() == 1 ? "" : "s", text.c_str());
    }
    if (!pngDir.empty() && !changedLevels.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(PathFromUtf8(pngDir), ec);
        if (ec || !std::filesystem::is_directory(PathFromUtf8(pngDir))) {
            std::fprintf(stderr, "tamlo-diff: %s: cannot make the directory\n", pngDir.c_str());
            return kTrouble;
        }
        LevelPainter painterA(a.banks), painterB(b.banks);
        for (size_t k = 0; k < changedLevels.size(); ++k) {
            const int n = changedLevels[k];
            LevelPicture pa, pb;
            // A level that either side cannot draw is skipped with a message; the other pictures
            // are still made and the exit status stays as it was.
            if (painterA.Render(n, true, pa) != RenderStatus::Rendered || painterB.Render(n, true, pb) != RenderStatus::Rendered) {
                std::fprintf(stderr, "tamlo-diff: level %d cannot be drawn (damaged); no picture\n", n);
                continue;
            }
            char name[32];
            std::snprintf(name, sizeof name, "level-%02d.png", n);
            const std::string path = Utf8FromPath(PathFromUtf8(pngDir) / name);
            std::string error;
            // WritePng replaces whatever has this name, so an input lying in the output directory
            // under a picture's name would be lost.
            if (SameFile(path, names[0]) || SameFile(path, names[1])) {
                std::fprintf(stderr, "tamlo-diff: %s is also an input; no picture\n", path.c_str());
                return kTrouble;
            }
            if (!WritePicture(path, pa, pb, changedCells[k], error)) {
                std::fprintf(stderr, "tamlo-diff: %s\n", error.c_str());
                return kTrouble;
            }
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const Utf8Arguments utf8(argc, argv);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must stand first. Both handlers
        // return 2, which keeps a failed run from passing for a comparison result.
        std::fprintf(stderr, "tamlo-diff: out of memory\n");
        return kTrouble;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamlo-diff: %s\n", e.what());
        return kTrouble;
    }
}
