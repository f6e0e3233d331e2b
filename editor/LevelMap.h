// One level as a Tiled map: what the TMX and JSON files hold of it, written and read back.
//
// The map: orthogonal, width x height cells of 32 x 32 pixels; one tile layer "map" whose gid for
// square s is firstgid + s; one embedded tileset of the level's squares (its PNG beside the map);
// one object layer "objects" of rectangles, each object's class its kind's name; properties of
// the map and of the objects as whole numbers or strings.
//
// Reading accepts what Tiled writes when a user saves: TMX with layer data in CSV, base64, base64
// of zlib or gzip data, or <tile> elements; JSON with arrays or base64 (zlib, gzip) strings.
// Every number is checked before it is used; anything the reader cannot take is refused with the
// reason and where it was met.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A map file is read whole; past this size it is refused unread, as a patch is.
constexpr size_t kMaxMapFileBytes = size_t(16) << 20;

struct MapProperty {
    bool isText = false;
    int64_t number = 0;
    std::string text;
};
using MapProperties = std::map<std::string, MapProperty>;

struct MapObject {
    int64_t id = 0;
    std::string name;
    std::string kind;  // the object's class (Tiled's "type" before 1.9)
    // In pixels, whole numbers (a fraction is refused on reading).
    int64_t x = 0, y = 0, width = 0, height = 0;
    MapProperties properties;
    std::string where;  // where the reader met it ("object 3 (id 4)"), for messages
};

struct LevelMap {
    int64_t width = 0, height = 0;  // in cells
    int64_t tileWidth = 32, tileHeight = 32;
    // The tileset: its first gid, and for writing its image and size.
    int64_t firstGid = 1;
    std::string tilesetName = "squares";
    std::string tilesetImage;
    int64_t tileCount = 0, tilesetColumns = 0;
    std::vector<uint32_t> gids;  // width * height, row by row, flip bits included
    std::vector<MapObject> objects;
    MapProperties properties;
};

enum class MapFormat { Tmx, Json };

std::string WriteTmx(const LevelMap& map);
std::string WriteJson(const LevelMap& map);
// The format a file name asks for: .tmx, or .tmj / .json; none for other names.
std::optional<MapFormat> MapFormatOfName(const std::string& path);

// Reads a TMX or JSON map (told apart by their first character); false with `error` saying what
// is wrong and where, `map` then unspecified.
bool ReadLevelMap(std::span<const uint8_t> bytes, LevelMap& map, std::string& error);
