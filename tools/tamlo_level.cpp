// tamlo-level: a level out of a cartridge as a Tiled map (TMX or JSON) with a tileset picture of
// its squares, and a map back into a copy of the cartridge, refused whole when anything in it is
// more than the editor itself could have done.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "editor/EditorSession.h"
#include "editor/LevelMap.h"
#include "editor/LevelTransfer.h"
#include "level/LevelLoader.h"
#include "rom/Cartridge.h"
#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"
#include "rom/RomImage.h"
#include "rom/Utf8Names.h"
#include "tools/LevelPicture.h"

#ifndef TAMLO_VERSION
// The build may define the version itself; without it the program still compiles and --version
// prints "unknown".
#define TAMLO_VERSION "unknown"
#endif

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
// A cartridge is read whole so that what the editor never reads (the header, any bytes past
// the banks) is written back as it was; nothing near this is a cartridge.
constexpr size_t kMaxCartridgeBytes = size_t(16) << 20;
// The maps of a world one above the other, this many pixels apart.
constexpr int kWorldGap = 64;

const char kUsageText[] =
    "usage: tamlo-level export CARTRIDGE LEVEL OUT.tmx|OUT.tmj\n"
    "       tamlo-level export CARTRIDGE --all DIR [--format tmx|tmj]\n"
    "       tamlo-level import [--force] CARTRIDGE LEVEL MAP OUT\n"
    "       tamlo-level --help | --version\n";
const char kHelpText[] =
    "export  writes level LEVEL (0-49) as a Tiled map, TMX or JSON by OUT's extension,\n"
    "        and beside it the picture of the level's squares, OUT's name + -squares.png\n"
    "  --all DIR       export every level the editor shows (0-49 without 16) into DIR as\n"
    "                  level-NN.tmx (or .tmj), with levels.world listing them for Tiled\n"
    "  --format F      tmx (the default) or tmj, for --all\n"
    "import  writes OUT: a copy of CARTRIDGE with the cells, object positions and ranges of\n"
    "        MAP (TMX with CSV, base64, zlib or gzip layers, or JSON) put into level LEVEL;\n"
    "        a map the editor could not have made is refused, and nothing is written\n"
    "  --force         import a map exported from another cartridge or level\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "Exit status: 0 done, 1 refused or failed, 2 wrong arguments.\n";

// Returns the exit status, so a caller reports and leaves in one statement. Fail does the same
// with status 1: wrong arguments give 2, while refused or failed work gives 1.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamlo-level: %s\n%sTry 'tamlo-level --help' for more.\n", message.c_str(), kUsageText);
    return kUsage;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tamlo-level: %s\n", message.c_str());
    return kFailed;
}

// Takes the whole text or nothing, and sets `level` only on success. strtol skips leading blanks
// and accepts a sign, so " 7" and "+7" both give 7. "7x" fails because `end` stops at the x, and
// an empty text fails because `end` never moves.
bool ParseLevel(const std::string& text, int& level) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < 0 || value >= layout::kLevelCount) return false;
    level = int(value);
    return true;
}

// True means refuse, the reverse of the other helpers here, whose false is the failure. Equal
// spelling is enough by itself; SameFile is asked only about names that differ, to catch two
// spellings of one file. `error` is set only when the result is true.
bool SameAsAny(const std::string& out, const std::vector<std::string>& inputs, std::string& error) {
    for (const std::string& in : inputs) {
        if (out == in || SameFile(out, in)) {
            error = out + " is also an input (" + in + "); choose another output name";
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The tileset's file name beside a map: the map's name without its extension, then -squares.png.
std::string TilesetName(const std::string& mapPath) {
    // stem() drops the directory and the last extension only, so maps/a.b.tmx gives
    // a.b-squares.png. Callers have to put the directory back. Maps that differ only in extension,
    // such as a.tmx and a.tmj, share one picture name.
    std::filesystem::path path = PathFromUtf8(mapPath);
    return Utf8FromPath(path.stem()) + "-squares.png";
}

// Exports one level to `mapPath` and its tileset beside it.
bool ExportOne(const RomImage& rom, LevelPainter& painter, int level, const std::string& mapPath, MapFormat format,
               std::string& error) {
    // This picture is never written. Rendering comes first because its status tells whether the
    // level can be exported at all, and because DrawTileset below works from the painter's
    // document and state.
    LevelPicture drawn;
    const RenderStatus status = painter.Render(level, false, drawn);
    if (status == RenderStatus::Damaged) {
        error = "level " + std::to_string(level) + " is damaged";
        return false;
    }
    if (status == RenderStatus::NoMap) {
        error = "level " + std::to_string(level) + " has a map 0 squares wide";
        return false;
    }
    if (status == RenderStatus::NoSurface) {
        error = "cannot make the surfaces to draw level " + std::to_string(level);
        return false;
    }
    // The map gets the bare file name, without a directory, so it finds its picture only while the
    // two files lie side by side.
    const std::string tileset = TilesetName(mapPath);
    LevelMap map;
    if (!BuildLevelMap(rom, level, tileset, map, error)) return false;
    TilesetPicture squares;
    if (!DrawTileset(painter.document().cart.rom, painter.state(), int(map.tileCount), squares)) {
        error = "cannot draw the squares of level " + std::to_string(level);
        return false;
    }
    // WritePng takes a LevelPicture, so the tileset's pixels are moved into one; squares.rgb must
    // not be used after this.
    LevelPicture picture;
    picture.width = squares.width;
    picture.height = squares.height;
    picture.pixels = std::move(squares.rgb);
    // The picture goes out before the map. If it cannot be written, an existing map is left alone;
    // if the map then fails, the new picture stays behind.
    const std::filesystem::path dir = PathFromUtf8(mapPath).parent_path();
    if (!WritePng(Utf8FromPath(dir / PathFromUtf8(tileset)), picture, 1, error)) return false;
    const std::string text = format == MapFormat::Tmx ? WriteTmx(map) : WriteJson(map);
    return ReplaceFile(mapPath, Bytes(text), error);
}

bool LoadRom(const std::string& path, RomImage& rom, std::string& error) {
    std::string reason;
    if (rom.LoadCartridge(path, &reason) != 0) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

// `names` holds CARTRIDGE alone when `allDir` is set, and CARTRIDGE LEVEL OUT otherwise; Run has
// checked the count. An empty `allDir` is what selects the single export.
int Export(const std::vector<std::string>& names, const std::string& allDir, const std::string& formatName) {
    const std::string& cartridge = names[0];
    RomImage rom;
    std::string error;
    if (!LoadRom(cartridge, rom, error)) return Fail(error);
    // One painter serves every level of the run, so each ExportOne call must render its own level
    // before using the painter's state.
    LevelPainter painter(rom.banks);
    if (allDir.empty()) {
        int level;
        if (!ParseLevel(names[1], level)) return UsageError("LEVEL must be a level number from 0 to 49, got '" + names[1] + "'");
        const std::string& out = names[2];
        const std::optional<MapFormat> format = MapFormatOfName(out);
        if (!format) return UsageError("OUT must end in .tmx, .tmj or .json, got '" + out + "'");
        // Two files will be written, so both names are checked before either is. The picture is
        // also compared with OUT, since the second write would otherwise replace the first.
        const std::string tileset = Utf8FromPath(PathFromUtf8(out).parent_path() / PathFromUtf8(TilesetName(out)));
        if (SameAsAny(out, {cartridge}, error) || SameAsAny(tileset, {cartridge, out}, error)) return Fail(error);
        if (!ExportOne(rom, painter, level, out, *format, error)) return Fail(error);
        return 0;
    }
    const MapFormat format = formatName == "tmj" ? MapFormat::Json : MapFormat::Tmx;
    std::error_code ec;
    // create_directories also returns false when the directory is already there, which is no
    // failure. Its result is therefore ignored, and the error code and is_directory decide.
    std::filesystem::create_directories(PathFromUtf8(allDir), ec);
    if (ec || !std::filesystem::is_directory(PathFromUtf8(allDir))) {
        return Fail(allDir + ": cannot make the directory" + (ec ? ": " + ec.message() : std::string()));
    }
    nlohmann::ordered_json maps = nlohmann::ordered_json::array();
    int written = 0, failed = 0, y = 0;
    // A level that fails is reported and counted, and the loop goes on, so one damaged level does
    // not cost the others. The final exit status is still 1 if any level failed.
    for (int level = 0; level < layout::kLevelCount; ++level) {
        if (level == layout::kSkippedLevel) continue;
        char name[32];
        std::snprintf(name, sizeof name, "level-%02d.%s", level, format == MapFormat::Tmx ? "tmx" : "tmj");
        const std::string path = Utf8FromPath(PathFromUtf8(allDir) / name);
        const std::string tileset = Utf8FromPath(PathFromUtf8(allDir) / PathFromUtf8(TilesetName(path)));
        // The order matters: ExportOne writes files, and || reaches it only when neither name is
        // the cartridge.
        if (SameAsAny(path, {cartridge}, error) || SameAsAny(tileset, {cartridge}, error) ||
            !ExportOne(rom, painter, level, path, format, error)) {
            Fail(error);
            ++failed;
            continue;
        }
        // Only levels that were written get here, so the world file lists no missing map and a
        // failed level leaves no gap in the column.
        const LevelHeader header = ReadLevelHeader(rom, level);
        nlohmann::ordered_json entry;
        // The name is relative, because levels.world is written into the same directory as the
        // maps.
        entry["fileName"] = name;
        // The header counts squares and the world file wants pixels, 32 to a square. A map 15
        // squares high is 480 pixels, so the next one starts 480 + 64 = 544 pixels further down.
        entry["height"] = header.height * 32;
        entry["width"] = header.width * 32;
        entry["x"] = 0;
        entry["y"] = y;
        maps.push_back(entry);
        y += header.height * 32 + kWorldGap;
        ++written;
    }
    nlohmann::ordered_json world;
    world["maps"] = maps;
    world["onlyShowAdjacentMaps"] = false;
    world["type"] = "world";
    const std::string worldPath = Utf8FromPath(PathFromUtf8(allDir) / "levels.world");
    // Written even when some levels failed, listing those that succeeded.
    if (!ReplaceFile(worldPath, Bytes(world.dump(1) + "\n"), error)) return Fail(error);
    std::fprintf(stderr, "tamlo-level: %s: %d levels written to %s\n", cartridge.c_str(), written, allDir.c_str());
    return failed ? kFailed : 0;
}

// Both inputs are read and the import is done in memory before `out` is touched, in the last step.
// Every earlier return therefore leaves an existing output as it was.
int Import(const std::vector<std::string>& names, bool force) {
    const std::string &cartridge = names[0], &mapPath = names[2], &out = names[3];
    int level;
    if (!ParseLevel(names[1], level)) return UsageError("LEVEL must be a level number from 0 to 49, got '" + names[1] + "'");
    std::string error;
    if (SameAsAny(out, {cartridge, mapPath}, error)) return Fail(error);
    FileBytes file;
    if (!ReadWholeFile(cartridge, file, error, kMaxCartridgeBytes)) return Fail(error);
    FileBytes mapBytes;
    if (!ReadWholeFile(mapPath, mapBytes, error, kMaxMapFileBytes)) return Fail(error);
    LevelMap map;
    if (!ReadLevelMap(mapBytes, map, error)) return Fail(mapPath + ": " + error);

    // The session's callback captures this string by reference, so it is declared before the
    // session and outlives it. A later message overwrites an earlier one, and the last is added to
    // the "is damaged" error.
    std::string damage;
    EditorSession session([&](const char*, const char* text) { damage = text; }, EditorSession::Screen::Borrowed);
    // Kept unchanged for the whole function: the session is opened from it, and the loop below
    // compares the edited banks against it.
    const std::vector<uint8_t> original(file.begin(), file.end());
    session.OpenBytes(original, -1);
    if (!session.LoadLevel(level) || !session.Usable()) {
        return Fail(cartridge + ": level " + std::to_string(level) + " is damaged" + (damage.empty() ? "" : ": " + damage));
    }
    // ImportLevelMap sets this when it refuses something that --force would let through, so the
    // hint is not printed for errors that force cannot cure.
    bool needsForce = false;
    size_t written = 0;
    if (!ImportLevelMap(session, level, map, force, error, &needsForce, &written)) {
        return Fail(mapPath + ": " + error + (needsForce ? " (--force imports it all the same)" : ""));
    }
    // The file as it was, with the banks' changed bytes put in: its header and any bytes past the
    // banks stay as they were.
    std::vector<uint8_t> bytes = original;
    const std::vector<std::vector<uint8_t>>& banks = session.document().cart.rom.banks;
    constexpr size_t kHeader = 16;
    // Only bytes that differ from the original are copied. A bank byte lies in the file after the
    // 16-byte header and the banks before it, so byte 5 of bank 2 is at 16 + 2 * kBankSize + 5.
    for (size_t b = 0; b < banks.size(); ++b) {
        for (size_t i = 0; i < banks[b].size(); ++i) {
            const size_t at = kHeader + b * kBankSize + i;
            // The banks can reach past the end of a short file. A byte out there counts as 0xFF,
            // so the copy grows only when a bank holds something else there.
            const uint8_t was = at < original.size() ? original[at] : 0xFF;
            if (banks[b][i] == was) continue;
            // The gap is filled with the same 0xFF assumed above. If a 100-byte file first differs
            // at offset 104, it grows to 105 bytes and 100 to 103 become 0xFF.
            if (bytes.size() <= at) bytes.resize(at + 1, 0xFF);
            bytes[at] = banks[b][i];
        }
    }
    if (!ReplaceFile(out, bytes, error)) return Fail(error);
    // The count comes from ImportLevelMap, not from the loop above.
    std::fprintf(stderr, "tamlo-level: level %d: %zu byte%s changed, written to %s\n", level, written,
                 written == 1 ? "" : "s", out.c_str());
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::printf("%s%s", kUsageText, kHelpText);
        return 0;
    }
    if (command == "--version") {
        std::printf("tamlo-level %s\n", TAMLO_VERSION);
        return 0;
    }
    if (command != "export" && command != "import") return UsageError("unknown command '" + command + "'");
    std::vector<std::string> names;
    std::string allDir, format;
    bool force = false, optionsDone = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A look at the next argument, null at the end of the line. An option that uses it must
        // also step `i`, or the value would be read again as a file name.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // A lone "-" and an empty argument count as names, as does everything after "--", which
        // lets a file name begin with a dash.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            names.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--force" && command == "import") {
            force = true;
        } else if (arg == "--all" && command == "export") {
            // An empty directory name must be refused here, because later code reads an empty
            // `allDir` as --all not given.
            if (!value || !*value) return UsageError("--all needs a directory name");
            allDir = value;
            ++i;
        } else if (arg == "--format" && command == "export") {
            if (!value || (std::string(value) != "tmx" && std::string(value) != "tmj")) {
                return UsageError("--format needs tmx or tmj");
            }
            format = value;
            ++i;
        } else {
            return UsageError("unknown option '" + arg + "' for " + command);
        }
    }
    if (command == "export") {
        // Checked only after all arguments are read, so --format may stand before --all.
        if (!format.empty() && allDir.empty()) return UsageError("--format goes with --all; a single map's format is its name's");
        const size_t wanted = allDir.empty() ? 3 : 1;
        if (names.size() != wanted) {
            return UsageError(allDir.empty() ? "export needs CARTRIDGE LEVEL OUT" : "export --all DIR needs CARTRIDGE alone");
        }
        // `format` may still be empty here; Export takes anything but "tmj" as TMX.
        return Export(names, allDir, format);
    }
    if (names.size() != 4) return UsageError("import needs CARTRIDGE LEVEL MAP OUT");
    return Import(names, force);
}

}  // namespace

int main(int argc, char** argv) {
    // Constructed before Run reads argv, and it lives until Run has returned.
    const Utf8Arguments utf8(argc, argv);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to come first to give this
        // message.
        return Fail("out of memory");
    } catch (const std::exception& e) {
        // Library calls can throw too, for example the is_directory overload used in Export, which
        // takes no error code.
        return Fail(e.what());
    }
}
