// A level out of the cartridge as a Tiled map, and a map back into it.
//
// The map of level n: the level's cells as tiles (square s is gid s + 1), each object of the
// level as a rectangle whose class is its kind (English: "spider", "apple", ...) with the
// properties kind (code), entry (its place in the level's run of the object table, 0 first),
// record (its record in the kind's table) and its record's fields (x and y; x, top and bottom;
// x1, x2 and y; x1, x2, y1 and y2). The rectangle is what the editor outlines: an item's sprite,
// a drop's or spider's range with its sprite, an ant's strip, a bird's rectangle.
// The map's own properties: level, cartridge (CartridgeHash) and editor (its version).
//
// An import changes only cells of the level and position bytes of its objects' records, each as
// the editor could: a cell gets a square the level offers, an object reaches its place by the
// moves and end drags of the editor's own drag rules. Anything else is refused with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/LevelMap.h"

class EditorSession;
class Document;
struct ViewState;
struct RomImage;

constexpr int kTilesetColumns = 10;

// The cartridge's bytes apart from those an import may change (every level's cells and its
// objects' position bytes), as CRC-32 in eight hex digits: maps of one cartridge import into
// any copy of it the imports have made.
std::string CartridgeHash(const RomImage& rom);

// Level n of the cartridge as a map whose tileset image is `tilesetImage` (a name beside the
// map). False with `error` for a level whose object run is damaged.
bool BuildLevelMap(const RomImage& rom, int level, const std::string& tilesetImage, LevelMap& map,
                   std::string& error);

// The tileset picture: `count` squares in rows of kTilesetColumns, drawn as the editor draws
// them with the tiles and palette the document holds (its level loaded); bytes red, green, blue.
struct TilesetPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
bool DrawTileset(const RomImage& rom, ViewState& view, int count, TilesetPicture& picture);

// Where one object of a level lies: its entry in the level's run, kind, record and the
// record's position fields by name ("x", "top", ...), for tools that compare levels.
struct ObjectPlace {
    int entry = 0;
    int code = 0;
    int record = 0;
    const char* kind = "";  // in English
    std::vector<std::pair<const char*, int64_t>> fields;
    // The length of each range (x2 - x1, bottom - top, ...): what a stretch changes and a move keeps.
    std::vector<int64_t> spans;
};
bool ReadObjectPlaces(const RomImage& rom, int level, std::vector<ObjectPlace>& places, std::string& error);

// One byte an import writes: bank, offset in it, new value.
struct BankByte {
    uint8_t bank;
    uint16_t offset;
    uint8_t value;
};

// The bytes importing `map` into level n writes; false with `error` (what is wrong and where)
// for anything the import refuses. `force` takes a map of another cartridge or level.
// `needsForce`, when given, tells whether the refusal was only that (the map's cartridge or level).
bool PlanImport(const RomImage& rom, int level, const LevelMap& map, bool force, std::vector<BankByte>& writes,
                std::string& error, bool* needsForce = nullptr);

// Imports into the session's cartridge as one undo step, level n shown first; false with `error`
// and nothing changed when refused. `written` counts the bytes that changed.
bool ImportLevelMap(EditorSession& session, int level, const LevelMap& map, bool force, std::string& error,
                    bool* needsForce = nullptr, size_t* written = nullptr);

// For the window's File menu. The level shown as the text of the map file `mapPath` (TMX or JSON
// by its name) and its tileset picture, drawn as the editor shows the level, for the file
// `tilesetPath` beside the map (the map's name, -squares.png). The caller writes both files.
bool ExportShownLevel(EditorSession& session, const std::string& mapPath, std::string& mapText,
                      std::string& tilesetPath, TilesetPicture& tileset, std::string& error);
// Reads the map file and imports it, as ImportLevelMap, into the level it names (the level shown
// when it names none).
bool ImportLevelFile(EditorSession& session, const std::string& path, bool force, std::string& error,
                     bool* needsForce = nullptr);
