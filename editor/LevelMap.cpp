/*
 * Converts level maps between LevelMap and the two file forms of the Tiled editor, XML (TMX) and
 * JSON. ReadLevelMap picks the reader by the first byte that is not blank; either reader then
 * takes the map's header, its single tileset, the tile layer "map" and the object layer "objects".
 * The header has to come first, because its size fixes how many cells the layer must hold. Helpers
 * return false with a message in `error`, and the first failure ends the reading, possibly with
 * the map half filled. WriteTmx and WriteJson go the other way and write the same two layers.
 */
#include "editor/LevelMap.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// Numbers past this are refused before any arithmetic: no map of a cartridge comes near it.
constexpr double kLargestNumber = 1e9;
// Deeper JSON than this is no Tiled map; refused before parsing, so nothing recurses that deep.
constexpr int kMaxJsonDepth = 64;
// Both writers put these two versions in the file's header. The readers do not look at them and
// judge a map by its contents alone.
constexpr const char* kTiledVersion = "1.8.2";
constexpr const char* kFormatVersion = "1.8";

// Works byte by byte. The cast matters because tolower is undefined for negative values, which a
// plain char can hold for the bytes of a non-ASCII letter.
std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A whole number from an attribute's text; fractions are refused, so are texts with anything else in them.
bool WholeFromText(const std::string& text, const std::string& what, int64_t& out, std::string& error) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
    // Parsing as a double lets "16.0" and "1e2" through as 16 and 100, while "16.5" fails the
    // floor test below. The limit of 1e9 is far below 2^53, so a whole number that passes is
    // exact.
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // `end` must reach the end of the trimmed text, which is what refuses "12px". Blank text
    // leaves first == last and is refused as well.
    if (first == last || ec != std::errc() || end != last) {
        error = what + " is not a number: '" + text.substr(0, 40) + "'";
        return false;
    }
    // from_chars also accepts "inf" and "nan", so finiteness is tested here. After this check the
    // cast to int64_t cannot overflow.
    if (!std::isfinite(value) || std::fabs(value) > kLargestNumber) {
        error = what + " " + text.substr(0, 40) + " is out of range";
        return false;
    }
    if (value != std::floor(value)) {
        error = what + " " + text.substr(0, 40) + " is not a whole number";
        return false;
    }
    out = int64_t(value);
    return true;
}

// The library keeps integers in two forms, and is_number_integer() is true for both, hence the
// extra test for unsigned. The parser stores 5 as unsigned and -5 as signed, so both branches are
// needed.
bool WholeFromJson(const Json& value, const std::string& what, int64_t& out, std::string& error) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const int64_t v = value.get<int64_t>();
        if (v < -int64_t(kLargestNumber) || v > int64_t(kLargestNumber)) {
            error = what + " " + std::to_string(v) + " is out of range";
            return false;
        }
        out = v;
        return true;
    }
    if (value.is_number_unsigned()) {
        // Compared while still unsigned: a value above the int64_t range would turn negative if it
        // were cast first, and could then slip under the limit.
        const uint64_t v = value.get<uint64_t>();
        if (v > uint64_t(kLargestNumber)) {
            error = what + " " + std::to_string(v) + " is out of range";
            return false;
        }
        out = int64_t(v);
        return true;
    }
    // A whole number written with a fraction part, such as 32.0, is accepted as 32; 32.5 is
    // refused.
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!std::isfinite(v) || std::fabs(v) > kLargestNumber) {
            error = what + " " + value.dump() + " is out of range";
            return false;
        }
        if (v != std::floor(v)) {
            error = what + " " + value.dump() + " is not a whole number";
            return false;
        }
        out = int64_t(v);
        return true;
    }
    error = what + " is not a number";
    return false;
}

// --- Layer data

bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out, std::string& error) {
    // Gives a character's six-bit value, or -1 for one outside the standard base64 alphabet.
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    // `bits` gathers six bits per character and `count` says how many characters it holds, 0 to 3
    // between rounds. Four characters make 24 bits, which leave as three bytes, highest first.
    // "AQAAAA==" starts with the values 0, 16, 0, 0, so bits is 65536 and the bytes are 1, 0, 0;
    // the last two characters add one more 0.
    uint32_t bits = 0;
    int count = 0, padding = 0;
    for (const char c : text) {
        // Line breaks and indentation around or inside the text carry no data, so they are skipped
        // rather than refused.
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = value(c);
        // Data after a "=" is refused too, since padding may stand only at the end.
        if (v < 0 || padding > 0) {
            error = "the layer data is not base64";
            return false;
        }
        bits = bits << 6 | uint32_t(v);
        if (++count == 4) {
            out.push_back(uint8_t(bits >> 16));
            out.push_back(uint8_t(bits >> 8));
            out.push_back(uint8_t(bits));
            count = 0;
            bits = 0;
        }
    }
    // A single character left over holds six bits, too few for a byte. The "=" signs are counted
    // but not matched against `count`, so text without its padding still decodes.
    if (count == 1 || padding > 2) {
        error = "the layer data is not base64";
        return false;
    }
    // Two characters left over hold 12 bits: one byte and 4 filler bits, which the shift drops.
    // Three hold 18 bits: two bytes and 2 filler bits, hence the shifts by 10 and 2 below.
    if (count == 2) out.push_back(uint8_t(bits >> 4));
    if (count == 3) {
        out.push_back(uint8_t(bits >> 10));
        out.push_back(uint8_t(bits >> 2));
    }
    return true;
}

// Inflates zlib or gzip data into exactly `size` bytes; more or less is refused.
bool Inflate(const std::vector<uint8_t>& in, bool gzip, size_t size, std::vector<uint8_t>& out, std::string& error) {
    // The buffer's size comes from the map's checked width and height, not from the stream, so a
    // small stream that would unpack to something huge cannot make it grow.
    out.assign(size, 0);
    z_stream stream{};
    // The window size of 15 bits is the largest zlib knows; adding 16 makes it expect a gzip
    // header and trailer instead of zlib's own.
    if (inflateInit2(&stream, gzip ? 15 + 16 : 15) != Z_OK) {
        error = "zlib cannot start";
        return false;
    }
    // The cast only satisfies zlib's older, non-const field type; inflate does not write to its
    // input.
    stream.next_in = const_cast<Bytef*>(in.data());
    // Both lengths fit uInt: the input is part of a file that ReadLevelMap has limited, and the
    // output is at most 4096 x 4096 cells of 4 bytes, 64 MiB.
    stream.avail_in = uInt(in.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(size);
    int result = inflate(&stream, Z_FINISH);
    // A stream that fills the buffer exactly may need one more call to see its end.
    if (result == Z_BUF_ERROR && stream.avail_out == 0) {
        // One spare byte lets zlib go on to the end of the stream and its checksum. If that byte
        // gets written, the stream holds more than the map.
        uint8_t extra;
        stream.next_out = &extra;
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
        // Needed even when the stream ended properly here: with the spare byte used, the data is
        // one byte too long, so the result is turned into a failure.
        if (stream.avail_out == 0) result = Z_BUF_ERROR;
    }
    const size_t produced = size_t(stream.total_out);
    // zlib's state is released before either result is checked, so the error returns below do not
    // leak it.
    inflateEnd(&stream);
    const char* name = gzip ? "gzip" : "zlib";
    if (result != Z_STREAM_END) {
        error = std::string("the layer's ") + name + " data is damaged or holds more than the map's " +
                std::to_string(size / 4) + " cells";
        return false;
    }
    // The stream ended properly but too early; the zeros left in `out` must not pass for empty
    // cells.
    if (produced != size) {
        error = std::string("the layer's ") + name + " data holds " + std::to_string(produced / 4) +
                " cells, not the map's " + std::to_string(size / 4);
        return false;
    }
    return true;
}

// Gids from little-endian 32-bit words, as base64 data holds them.
bool GidsFromBytes(const std::vector<uint8_t>& bytes, size_t cells, std::vector<uint32_t>& gids, std::string& error) {
    if (bytes.size() != cells * 4) {
        error = "the layer data holds " + std::to_string(bytes.size() / 4) + " cells, not the map's " +
                std::to_string(cells);
        return false;
    }
    gids.resize(cells);
    for (size_t i = 0; i < cells; ++i) {
        // Shifts make the result the same on any host: the bytes 2, 1, 0, 0 give 2 + 256 = 258.
        // The full 32 bits are kept, including the top ones, where Tiled stores a tile's flips.
        gids[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                  uint32_t(bytes[4 * i + 3]) << 24;
    }
    return true;
}

// Without compression the decoded bytes are already the cells; otherwise they are inflated first.
// Both ways end in GidsFromBytes, so an uncompressed layer of the wrong length is caught there,
// and a compressed one already in Inflate.
bool GidsFromBase64(std::string_view text, const std::string& compression, size_t cells, std::vector<uint32_t>& gids,
                    std::string& error) {
    std::vector<uint8_t> bytes;
    if (!DecodeBase64(text, bytes, error)) return false;
    if (compression.empty()) return GidsFromBytes(bytes, cells, gids, error);
    if (compression != "zlib" && compression != "gzip") {
        error = "the layer is compressed with " + compression.substr(0, 20) +
                ", which is not read (save it with CSV, zlib or gzip)";
        return false;
    }
    std::vector<uint8_t> raw;
    if (!Inflate(bytes, compression == "gzip", cells * 4, raw, error)) return false;
    return GidsFromBytes(raw, cells, gids, error);
}

// Reads numbers with optional commas between them, so line breaks and a comma after the last
// number do no harm. An empty place is refused: in "1,2,,4" the third number is missing, and the
// message names cell 2, counted from 0.
bool GidsFromCsv(std::string_view text, size_t cells, std::vector<uint32_t>& gids, std::string& error) {
    gids.clear();
    gids.reserve(cells);
    size_t i = 0;
    while (true) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i == text.size()) break;
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        // A minus sign fails as well, because from_chars takes none for an unsigned type. Reading
        // into 64 bits lets a number such as 4294967296 be seen as too large instead of being cut
        // to 0.
        if (ec != std::errc() || value > std::numeric_limits<uint32_t>::max()) {
            error = "the layer's CSV data has no tile number at cell " + std::to_string(gids.size());
            return false;
        }
        // Tested before the push, so the list never grows past the map's cells, however long the
        // text is.
        if (gids.size() == cells) {
            error = "the layer's CSV data holds more than the map's " + std::to_string(cells) + " cells";
            return false;
        }
        gids.push_back(uint32_t(value));
        // Continue at the first character after the digits. For "12.5" that is the point, which
        // the next round refuses as no number.
        i = size_t(end - text.data());
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == ',') ++i;
    }
    if (gids.size() != cells) {
        error = "the layer's CSV data holds " + std::to_string(gids.size()) + " cells, not the map's " +
                std::to_string(cells);
        return false;
    }
    return true;
}

// --- Checks shared by both readers

bool CheckMapSize(const LevelMap& map, std::string& error) {
    // Must pass before a layer is read. The limits keep width times height at 16777216 at most, so
    // the cell count, and four times it in bytes, cannot overflow and the buffers stay bounded.
    if (map.width <= 0 || map.height <= 0 || map.width > 4096 || map.height > 4096) {
        error = "the map's size " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                " cells is out of range";
        return false;
    }
    return true;
}

// --- TMX

std::string Where(const pugi::xml_node& node) {
    std::string where = "<";
    where += node.name();
    // Gives a place such as "<layer> at byte 512", which the messages about XML elements start
    // from.
    return where + "> at byte " + std::to_string(node.offset_debug());
}

// A missing attribute that is not required counts as success and leaves `out` as the caller set
// it, so give the variable its default before the call. One that is present but malformed is an
// error either way.
bool XmlWhole(const pugi::xml_node& node, const char* attribute, int64_t& out, std::string& error,
              bool required = true) {
    const pugi::xml_attribute a = node.attribute(attribute);
    if (!a) {
        if (!required) return true;
        error = Where(node) + " has no " + attribute;
        return false;
    }
    return WholeFromText(a.value(), Where(node) + ": " + attribute, out, error);
}

bool ReadXmlProperties(const pugi::xml_node& owner, MapProperties& properties, std::string& error) {
    // In pugixml a missing child is an empty node with no children, so an owner without
    // <properties> simply adds nothing.
    for (const pugi::xml_node p : owner.child("properties").children("property")) {
        const std::string name = p.attribute("name").value();
        const std::string type = p.attribute("type").value();
        MapProperty property;
        const pugi::xml_attribute value = p.attribute("value");
        // Tiled writes a text of several lines as the element's content instead of a value
        // attribute.
        const std::string text = value ? value.value() : p.text().get();
        // A float property must hold a whole number too; a value of 1.5 stops the whole import.
        if (type == "int" || type == "float") {
            if (!WholeFromText(text, Where(p) + " '" + name.substr(0, 40) + "'", property.number, error)) return false;
        } else if (type == "string" || type.empty() || type == "file" || type == "color") {
            property.isText = true;
            property.text = text;
        } else {
            continue;  // booleans, objects and classes carry nothing the import reads
        }
        // When a name occurs twice, the later property replaces the earlier one.
        properties[name] = property;
    }
    return true;
}

// The caller passes map.gids as `gids` next to the map it belongs to, so only the map's size may
// be read here, not its cells, which change meanwhile.
bool ReadTmxLayer(const pugi::xml_node& layer, const LevelMap& map, std::vector<uint32_t>& gids, std::string& error) {
    int64_t width = 0, height = 0;
    if (!XmlWhole(layer, "width", width, error) || !XmlWhole(layer, "height", height, error)) return false;
    // The cells carry no coordinates, only their order, so a layer of another width would put them
    // in the wrong places even if the count agreed.
    if (width != map.width || height != map.height) {
        error = "the layer \"map\" is " + std::to_string(width) + " x " + std::to_string(height) +
                " cells, the map " + std::to_string(map.width) + " x " + std::to_string(map.height);
        return false;
    }
    const pugi::xml_node data = layer.child("data");
    if (!data) {
        error = "the layer \"map\" has no <data>";
        return false;
    }
    // Infinite maps split their cells into chunks. This catches such a layer even if the map's own
    // "infinite" attribute does not say so.
    if (data.child("chunk")) {
        error = "the layer \"map\" is of an infinite map, which is not read";
        return false;
    }
    const size_t cells = size_t(map.width) * size_t(map.height);
    const std::string encoding = data.attribute("encoding").value();
    const std::string compression = data.attribute("compression").value();
    // The decoders do not know where their text came from, so their message is collected here and
    // gets the layer's place in front just once, at the end.
    std::string why;
    bool ok;
    if (encoding == "csv") {
        ok = GidsFromCsv(data.text().get(), cells, gids, why);
    } else if (encoding == "base64") {
        ok = GidsFromBase64(data.text().get(), compression, cells, gids, why);
    } else if (encoding.empty()) {
        gids.clear();
        ok = true;
        for (const pugi::xml_node tile : data.children("tile")) {
            int64_t gid = 0;
            // The gid is optional: a <tile> without one counts as 0, which is Tiled's empty cell.
            if (!XmlWhole(tile, "gid", gid, why, false)) {
                ok = false;
                break;
            }
            // The count is tested before the push, so surplus tiles end the loop at the first one
            // too many.
            if (gids.size() == cells || gid < 0 || gid > int64_t(std::numeric_limits<uint32_t>::max())) {
                why = gids.size() == cells ? "the layer holds more than the map's cells" : "a tile number is out of range";
                ok = false;
                break;
            }
            gids.push_back(uint32_t(gid));
        }
        if (ok && gids.size() != cells) {
            why = "the layer holds " + std::to_string(gids.size()) + " cells, not the map's " + std::to_string(cells);
            ok = false;
        }
    } else {
        why = "the layer's encoding " + encoding.substr(0, 20) + " is not read";
        ok = false;
    }
    if (!ok) error = "layer \"map\" (" + Where(data) + "): " + why;
    return ok;
}

// Both readers need the two layers an export writes.
bool HasBothLayers(bool haveLayer, bool haveObjects, std::string& error) {
    if (!haveLayer) error = "the map has no tile layer named \"map\"";
    else if (!haveObjects) error = "the map has no object layer named \"objects\"";
    // With both layers missing, the message names the tile layer.
    return haveLayer && haveObjects;
}

bool ReadTmx(std::span<const uint8_t> bytes, LevelMap& map, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    if (!parsed) {
        error = std::string("the XML is malformed at byte ") + std::to_string(parsed.offset) + ": " +
                parsed.description();
        return false;
    }
    const pugi::xml_node root = doc.child("map");
    if (!root) {
        error = "the XML holds no <map>";
        return false;
    }
    // A missing attribute reads as empty text, so a map that does not state its orientation is
    // refused as well.
    if (std::string(root.attribute("orientation").value()) != "orthogonal") {
        error = "the map is not orthogonal";
        return false;
    }
    // A missing "infinite" attribute counts as finite; only "1" is refused.
    if (std::string(root.attribute("infinite").value()) == "1") {
        error = "the map is infinite, which is not read";
        return false;
    }
    // The order of this chain matters: CheckMapSize needs the width and height read before it, and
    // the first failure stops the rest, so its message is kept.
    if (!XmlWhole(root, "width", map.width, error) || !XmlWhole(root, "height", map.height, error) ||
        !XmlWhole(root, "tilewidth", map.tileWidth, error) || !XmlWhole(root, "tileheight", map.tileHeight, error) ||
        !CheckMapSize(map, error) || !ReadXmlProperties(root, map.properties, error)) {
        return false;
    }
    int tilesets = 0;
    // With a tileset kept in a separate file the map holds only a reference, so the name and image
    // come out empty here; missing nodes and attributes read as empty text.
    for (const pugi::xml_node tileset : root.children("tileset")) {
        ++tilesets;
        if (!XmlWhole(tileset, "firstgid", map.firstGid, error)) return false;
        map.tilesetName = tileset.attribute("name").value();
        map.tilesetImage = tileset.child("image").attribute("source").value();
    }
    // Tile numbers count from the tileset's firstgid. A second tileset would claim part of the
    // same number range, and `map` has room for only one firstgid.
    if (tilesets != 1) {
        error = "the map has " + std::to_string(tilesets) + " tilesets, not the one of the level's squares";
        return false;
    }
    bool haveLayer = false, haveObjects = false;
    // Only direct children of <map> are looked at, so a layer inside a group is not found. Layers
    // with other names are ignored, whatever they hold.
    for (const pugi::xml_node node : root.children()) {
        const std::string name = node.attribute("name").value();
        if (std::string(node.name()) == "layer" && name == "map") {
            // A second layer is refused because its cells would silently replace the first one's;
            // a second object layer would add its objects to the first one's.
            if (haveLayer) {
                error = "the map has two layers named \"map\"";
                return false;
            }
            haveLayer = true;
            if (!ReadTmxLayer(node, map, map.gids, error)) return false;
        } else if (std::string(node.name()) == "objectgroup" && name == "objects") {
            if (haveObjects) {
                error = "the map has two object layers named \"objects\"";
                return false;
            }
            haveObjects = true;
            int n = 0;
            for (const pugi::xml_node o : node.children("object")) {
                MapObject object;
                // Set before any check, so the messages below can name the object. The number
                // counts from 0 within the layer.
                object.where = "object " + std::to_string(n++) + " (" + Where(o) + ")";
                // Tiled marks other shapes by a child element and a tile object by its gid; a
                // plain rectangle has none of these.
                if (o.attribute("gid") || o.child("ellipse") || o.child("point") || o.child("polygon") ||
                    o.child("polyline") || o.child("text")) {
                    error = object.where + " is not a rectangle";
                    return false;
                }
                // These are optional because Tiled leaves out a width or height of 0; what is
                // missing keeps the value a new MapObject starts with. Positions and sizes must be
                // whole numbers, so an object at x = 16.5 is refused.
                if (!XmlWhole(o, "id", object.id, error, false) || !XmlWhole(o, "x", object.x, error, false) ||
                    !XmlWhole(o, "y", object.y, error, false) || !XmlWhole(o, "width", object.width, error, false) ||
                    !XmlWhole(o, "height", object.height, error, false) ||
                    !ReadXmlProperties(o, object.properties, error)) {
                    return false;
                }
                // A missing rotation reads as 0 and passes.
                if (double rotation = o.attribute("rotation").as_double(); rotation != 0) {
                    error = object.where + " is rotated";
                    return false;
                }
                object.name = o.attribute("name").value();
                // Tiled files use either name for an object's type. "class" wins if it is there,
                // even when empty.
                object.kind = o.attribute("class") ? o.attribute("class").value() : o.attribute("type").value();
                map.objects.push_back(std::move(object));
            }
        }
    }
    return HasBothLayers(haveLayer, haveObjects, error);
}

// --- JSON

// Refuses nesting deeper than kMaxJsonDepth, looking at brackets outside strings.
bool JsonDepthFits(std::span<const uint8_t> bytes) {
    // Brackets inside strings are text, not nesting, so the loop follows the quotes. The character
    // after a backslash is skipped, which keeps \" from ending the string too soon.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const uint8_t c : bytes) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Level 64 still passes; the bracket that would open level 65 is refused.
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the depth below zero. That does no harm, since the
            // parser stops with an error at the same bracket.
            --depth;
        }
    }
    return true;
}

// The JSON twin of XmlWhole: a missing optional key leaves `out` alone. A key that is present but
// null is not missing, and is refused as no number.
bool JsonWhole(const Json& object, const char* key, const std::string& where, int64_t& out, std::string& error,
               bool required = true) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (!required) return true;
        error = where + " has no \"" + key + "\"";
        return false;
    }
    return WholeFromJson(*it, where + ": \"" + key + "\"", out, error);
}

// A missing key and a value that is not a string both give empty text, so the callers' comparisons
// with "map" or "orthogonal" refuse both without a separate check.
std::string JsonText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool ReadJsonProperties(const Json& owner, const std::string& where, MapProperties& properties, std::string& error) {
    const auto it = owner.find("properties");
    if (it == owner.end()) return true;
    if (!it->is_array()) {
        error = where + ": \"properties\" is not a list";
        return false;
    }
    for (const Json& p : *it) {
        // The contains() tests come before the lookups because `p` is const, and operator[] on a
        // const value requires the key to exist.
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("value")) {
            error = where + ": a property has no name or value";
            return false;
        }
        const std::string name = p["name"].get<std::string>();
        const Json& value = p["value"];
        MapProperty property;
        // The kind follows from the value itself, not from the "type" field as in the XML reader.
        // Booleans, lists and objects are passed over.
        if (value.is_string()) {
            property.isText = true;
            property.text = value.get<std::string>();
        } else if (value.is_number()) {
            if (!WholeFromJson(value, where + ": property '" + name.substr(0, 40) + "'", property.number, error)) {
                return false;
            }
        } else {
            continue;
        }
        properties[name] = property;
    }
    return true;
}

bool ReadJsonLayer(const Json& layer, const LevelMap& map, std::vector<uint32_t>& gids, std::string& error) {
    const std::string where = "layer \"map\"";
    int64_t width = 0, height = 0;
    if (!JsonWhole(layer, "width", where, width, error) || !JsonWhole(layer, "height", where, height, error)) return false;
    if (width != map.width || height != map.height) {
        error = where + " is " + std::to_string(width) + " x " + std::to_string(height) + " cells, the map " +
                std::to_string(map.width) + " x " + std::to_string(map.height);
        return false;
    }
    // An infinite map keeps its cells in "chunks" instead of "data"; tested first, so that the
    // message names the real cause and not missing data.
    if (layer.contains("chunks")) {
        error = where + " is of an infinite map, which is not read";
        return false;
    }
    const size_t cells = size_t(map.width) * size_t(map.height);
    const auto data = layer.find("data");
    if (data == layer.end()) {
        error = where + " has no \"data\"";
        return false;
    }
    // Encodings other than base64 need no decoder: the cells must then be a plain JSON list,
    // whatever the field says.
    const std::string encoding = JsonText(layer, "encoding");
    if (encoding == "base64") {
        if (!data->is_string()) {
            error = where + ": base64 \"data\" is not a string";
            return false;
        }
        std::string why;
        if (!GidsFromBase64(data->get_ref<const std::string&>(), JsonText(layer, "compression"), cells, gids, why)) {
            error = where + ": " + why;
            return false;
        }
        return true;
    }
    if (!data->is_array()) {
        error = where + ": \"data\" is not a list";
        return false;
    }
    // The list's length is known before reading, so too few and too many cells are both refused
    // here, and the index below stays inside the list.
    if (data->size() != cells) {
        error = where + " holds " + std::to_string(data->size()) + " cells, not the map's " + std::to_string(cells);
        return false;
    }
    gids.clear();
    for (size_t i = 0; i < cells; ++i) {
        const Json& v = (*data)[i];
        // Stricter than WholeFromJson: a cell written as 1.0 is refused.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0)) {
            error = where + ": cell " + std::to_string(i) + " holds no tile number";
            return false;
        }
        const uint64_t gid = v.get<uint64_t>();
        // The limit is 32 bits rather than the 1e9 of WholeFromJson, which lets a tile number
        // through whose top bit is set as a flip mark, 2147483648 or more.
        if (gid > std::numeric_limits<uint32_t>::max()) {
            error = where + ": cell " + std::to_string(i) + " holds the tile number " + std::to_string(gid) +
                    ", out of range";
            return false;
        }
        gids.push_back(uint32_t(gid));
    }
    return true;
}

bool ReadJsonMap(std::span<const uint8_t> bytes, LevelMap& map, std::string& error) {
    // Has to run before the parse, since its purpose is to keep the nested value from being built
    // at all.
    if (!JsonDepthFits(bytes)) {
        error = "the JSON is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    Json root;
    // parse_error is a kind of Json::exception, so it must be caught first for the byte position
    // to reach the message.
    try {
        root = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error& e) {
        error = "the JSON is malformed at byte " + std::to_string(e.byte) + ": " + e.what();
        return false;
    } catch (const Json::exception& e) {
        // A number past what a double holds, and the like.
        error = std::string("the JSON is malformed: ") + e.what();
        return false;
    }
    if (!root.is_object() || JsonText(root, "type") != "map") {
        error = "the JSON is not a Tiled map (no \"type\": \"map\")";
        return false;
    }
    if (JsonText(root, "orientation") != "orthogonal") {
        error = "the map is not orthogonal";
        return false;
    }
    // `root` is not const, so root["infinite"] on its own would add the key with a null value.
    // Comparing with true also lets through a value that is not a boolean.
    if (root.contains("infinite") && root["infinite"] == true) {
        error = "the map is infinite, which is not read";
        return false;
    }
    if (!JsonWhole(root, "width", "the map", map.width, error) ||
        !JsonWhole(root, "height", "the map", map.height, error) ||
        !JsonWhole(root, "tilewidth", "the map", map.tileWidth, error) ||
        !JsonWhole(root, "tileheight", "the map", map.tileHeight, error) || !CheckMapSize(map, error) ||
        !ReadJsonProperties(root, "the map", map.properties, error)) {
        return false;
    }
    const auto tilesets = root.find("tilesets");
    // Each test makes the next one valid: the element [0] may be read only once the list is known
    // to hold exactly one entry.
    if (tilesets == root.end() || !tilesets->is_array() || tilesets->size() != 1 || !(*tilesets)[0].is_object()) {
        error = "the map has not exactly one tileset, the one of the level's squares";
        return false;
    }
    const Json& tileset = (*tilesets)[0];
    if (!JsonWhole(tileset, "firstgid", "the tileset", map.firstGid, error)) return false;
    map.tilesetName = JsonText(tileset, "name");
    map.tilesetImage = JsonText(tileset, "image");
    const auto layers = root.find("layers");
    if (layers == root.end() || !layers->is_array()) {
        error = "the map has no \"layers\" list";
        return false;
    }
    bool haveLayer = false, haveObjects = false;
    for (const Json& layer : *layers) {
        if (!layer.is_object()) {
            error = "a layer is not a JSON object";
            return false;
        }
        // A layer without a name gets empty text here, matches neither wanted name and is passed
        // over like the other layers.
        const std::string name = JsonText(layer, "name");
        const std::string type = JsonText(layer, "type");
        if (type == "tilelayer" && name == "map") {
            if (haveLayer) {
                error = "the map has two layers named \"map\"";
                return false;
            }
            haveLayer = true;
            if (!ReadJsonLayer(layer, map, map.gids, error)) return false;
        } else if (type == "objectgroup" && name == "objects") {
            if (haveObjects) {
                error = "the map has two object layers named \"objects\"";
                return false;
            }
            haveObjects = true;
            const auto objects = layer.find("objects");
            if (objects == layer.end() || !objects->is_array()) {
                error = "the object layer \"objects\" has no \"objects\" list";
                return false;
            }
            size_t n = 0;
            for (const Json& o : *objects) {
                MapObject object;
                object.where = "object " + std::to_string(n++);
                if (!o.is_object()) {
                    error = object.where + " is not a JSON object";
                    return false;
                }
                // Tiled marks an ellipse or a point with a true value, so a key holding false
                // counts as absent. The other keys carry numbers, lists or objects, which never
                // equal false.
                for (const char* shape : {"gid", "ellipse", "point", "polygon", "polyline", "text"}) {
                    if (o.contains(shape) && o[shape] != false) {
                        error = object.where + " is not a rectangle";
                        return false;
                    }
                }
                // The id is read before the rest so that later messages can use it: "object 3"
                // becomes "object 3 (id 17)". An error in the id itself still names the object by
                // its number alone.
                if (!JsonWhole(o, "id", object.where, object.id, error, false)) return false;
                object.where += " (id " + std::to_string(object.id) + ")";
                if (!JsonWhole(o, "x", object.where, object.x, error, false) ||
                    !JsonWhole(o, "y", object.where, object.y, error, false) ||
                    !JsonWhole(o, "width", object.where, object.width, error, false) ||
                    !JsonWhole(o, "height", object.where, object.height, error, false) ||
                    !ReadJsonProperties(o, object.where, object.properties, error)) {
                    return false;
                }
                // The type is tested before get<double>(), which throws for a value that is no
                // number, and nothing catches that here. A missing rotation counts as none.
                if (o.contains("rotation") && (!o["rotation"].is_number() || o["rotation"].get<double>() != 0)) {
                    error = object.where + " is rotated";
                    return false;
                }
                object.name = JsonText(o, "name");
                object.kind = o.contains("class") ? JsonText(o, "class") : JsonText(o, "type");
                map.objects.push_back(std::move(object));
            }
        }
    }
    return HasBothLayers(haveLayer, haveObjects, error);
}

// --- Writing

void AddXmlProperties(pugi::xml_node owner, const MapProperties& properties) {
    // No empty <properties> element is written; ReadXmlProperties treats its absence as no
    // properties.
    if (properties.empty()) return;
    pugi::xml_node list = owner.append_child("properties");
    for (const auto& [name, property] : properties) {
        pugi::xml_node p = list.append_child("property");
        p.append_attribute("name") = name.c_str();
        // Numbers are written as "int", also those read from a float property. Text gets no type,
        // since a property without one is a string in TMX and in ReadXmlProperties.
        if (!property.isText) {
            p.append_attribute("type") = "int";
            p.append_attribute("value") = std::to_string(property.number).c_str();
        } else {
            p.append_attribute("value") = property.text.c_str();
        }
    }
}

// Without properties this gives an empty list, not a missing key; ReadJsonProperties accepts both.
Json JsonProperties(const MapProperties& properties) {
    Json list = Json::array();
    for (const auto& [name, property] : properties) {
        Json p;
        p["name"] = name;
        p["type"] = property.isText ? "string" : "int";
        if (property.isText) p["value"] = property.text;
        else p["value"] = property.number;
        list.push_back(p);
    }
    return list;
}

// One more than the highest id in use: ids 1, 2 and 7 give 8, and a map without objects gives 1.
// Tiled gives this id to the next new object, so a lower value could produce a duplicate.
int64_t NextObjectId(const LevelMap& map) {
    int64_t next = 1;
    for (const MapObject& o : map.objects) next = std::max(next, o.id + 1);
    return next;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    // pugixml may deliver the document in several pieces, so they are appended in the order they
    // come.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::string WriteTmx(const LevelMap& map) {
    pugi::xml_document doc;
    // With a declaration in the document, pugixml does not add its own on saving.
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("map");
    root.append_attribute("version") = kFormatVersion;
    root.append_attribute("tiledversion") = kTiledVersion;
    root.append_attribute("orientation") = "orthogonal";
    root.append_attribute("renderorder") = "right-down";
    // pugixml copies the text on assignment, so the temporary string may go away at the end of the
    // statement. The same holds for the other numbers below.
    root.append_attribute("width") = std::to_string(map.width).c_str();
    root.append_attribute("height") = std::to_string(map.height).c_str();
    root.append_attribute("tilewidth") = std::to_string(map.tileWidth).c_str();
    root.append_attribute("tileheight") = std::to_string(map.tileHeight).c_str();
    root.append_attribute("infinite") = "0";
    // The two layers written below have the ids 1 and 2, so 3 is the next free one. A further
    // layer needs its own id and a higher number here and in WriteJson.
    root.append_attribute("nextlayerid") = "3";
    root.append_attribute("nextobjectid") = std::to_string(NextObjectId(map)).c_str();
    AddXmlProperties(root, map.properties);
    pugi::xml_node tileset = root.append_child("tileset");
    tileset.append_attribute("firstgid") = std::to_string(map.firstGid).c_str();
    tileset.append_attribute("name") = map.tilesetName.c_str();
    tileset.append_attribute("tilewidth") = std::to_string(map.tileWidth).c_str();
    tileset.append_attribute("tileheight") = std::to_string(map.tileHeight).c_str();
    tileset.append_attribute("tilecount") = std::to_string(map.tileCount).c_str();
    tileset.append_attribute("columns") = std::to_string(map.tilesetColumns).c_str();
    pugi::xml_node image = tileset.append_child("image");
    image.append_attribute("source") = map.tilesetImage.c_str();
    // Rounds up so that a last row only partly filled still counts: 10 tiles in 4 columns give (10
    // + 3) / 4 = 3 rows. Zero columns would divide by zero and give 0 rows instead. The readers
    // set neither tileCount nor tilesetColumns, so both come from whoever made the map.
    const int64_t rows = map.tilesetColumns > 0 ? (map.tileCount + map.tilesetColumns - 1) / map.tilesetColumns : 0;
    image.append_attribute("width") = std::to_string(map.tilesetColumns * map.tileWidth).c_str();
    image.append_attribute("height") = std::to_string(rows * map.tileHeight).c_str();

    pugi::xml_node layer = root.append_child("layer");
    layer.append_attribute("id") = "1";
    // The readers find this layer and the one named "objects" by exactly these names and types; a
    // rename on one side only makes exported maps unreadable.
    layer.append_attribute("name") = "map";
    layer.append_attribute("width") = std::to_string(map.width).c_str();
    layer.append_attribute("height") = std::to_string(map.height).c_str();
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = "csv";
    std::string csv = "\n";
    for (int64_t y = 0; y < map.height; ++y) {
        for (int64_t x = 0; x < map.width; ++x) {
            const size_t i = size_t(y * map.width + x);
            // If `gids` is shorter than the map, the remaining cells are written as 0, empty, so
            // the count always matches the size.
            csv += std::to_string(i < map.gids.size() ? map.gids[i] : 0);
            // A comma follows every cell but the last of the whole map, also at the end of a row:
            // a 2 x 2 map gives "1,2," and then "3,4".
            if (i + 1 < size_t(map.width * map.height)) csv += ",";
        }
        csv += "\n";
    }
    data.append_child(pugi::node_pcdata).set_value(csv.c_str());

    pugi::xml_node group = root.append_child("objectgroup");
    group.append_attribute("id") = "2";
    group.append_attribute("name") = "objects";
    for (const MapObject& o : map.objects) {
        pugi::xml_node node = group.append_child("object");
        node.append_attribute("id") = std::to_string(o.id).c_str();
        node.append_attribute("name") = o.name.c_str();
        // Written as "type", which the readers take when there is no "class".
        node.append_attribute("type") = o.kind.c_str();
        node.append_attribute("x") = std::to_string(o.x).c_str();
        node.append_attribute("y") = std::to_string(o.y).c_str();
        node.append_attribute("width") = std::to_string(o.width).c_str();
        node.append_attribute("height") = std::to_string(o.height).c_str();
        AddXmlProperties(node, o.properties);
    }
    StringWriter writer;
    doc.save(writer, " ", pugi::format_default, pugi::encoding_utf8);
    return writer.text;
}

// Json keeps keys in the order they are set, so the order of the statements is the order in the
// file.
std::string WriteJson(const LevelMap& map) {
    Json root;
    root["compressionlevel"] = -1;
    root["height"] = map.height;
    root["infinite"] = false;
    Json data = Json::array();
    // As in WriteTmx, cells that `gids` lacks become 0; ReadJsonLayer needs the full count.
    for (int64_t i = 0; i < map.width * map.height; ++i) data.push_back(size_t(i) < map.gids.size() ? map.gids[size_t(i)] : 0);
    Json layer;
    layer["data"] = data;
    layer["height"] = map.height;
    layer["id"] = 1;
    layer["name"] = "map";
    layer["opacity"] = 1;
    layer["type"] = "tilelayer";
    layer["visible"] = true;
    layer["width"] = map.width;
    layer["x"] = 0;
    layer["y"] = 0;
    Json objects = Json::array();
    for (const MapObject& o : map.objects) {
        Json object;
        object["height"] = o.height;
        object["id"] = o.id;
        object["name"] = o.name;
        object["properties"] = JsonProperties(o.properties);
        object["rotation"] = 0;
        object["type"] = o.kind;
        object["visible"] = true;
        object["width"] = o.width;
        object["x"] = o.x;
        object["y"] = o.y;
        objects.push_back(object);
    }
    Json group;
    group["draworder"] = "topdown";
    group["id"] = 2;
    group["name"] = "objects";
    group["objects"] = objects;
    group["opacity"] = 1;
    group["type"] = "objectgroup";
    group["visible"] = true;
    group["x"] = 0;
    group["y"] = 0;
    root["layers"] = Json::array({layer, group});
    root["nextlayerid"] = 3;
    root["nextobjectid"] = NextObjectId(map);
    root["orientation"] = "orthogonal";
    root["properties"] = JsonProperties(map.properties);
    root["renderorder"] = "right-down";
    root["tiledversion"] = kTiledVersion;
    root["tileheight"] = map.tileHeight;
    Json tileset;
    const int64_t rows = map.tilesetColumns > 0 ? (map.tileCount + map.tilesetColumns - 1) / map.tilesetColumns : 0;
    tileset["columns"] = map.tilesetColumns;
    tileset["firstgid"] = map.firstGid;
    tileset["image"] = map.tilesetImage;
    tileset["imageheight"] = rows * map.tileHeight;
    tileset["imagewidth"] = map.tilesetColumns * map.tileWidth;
    tileset["margin"] = 0;
    tileset["name"] = map.tilesetName;
    tileset["spacing"] = 0;
    tileset["tilecount"] = map.tileCount;
    tileset["tileheight"] = map.tileHeight;
    tileset["tilewidth"] = map.tileWidth;
    // Json::array makes sure that a single tileset still becomes a list of one, which ReadJsonMap
    // insists on; bare braces around one value could be taken as the value itself.
    root["tilesets"] = Json::array({tileset});
    root["tilewidth"] = map.tileWidth;
    root["type"] = "map";
    root["version"] = kFormatVersion;
    root["width"] = map.width;
    // Indents by one space. dump throws if a string is not valid UTF-8, so names and texts in the
    // map must be.
    return root.dump(1) + "\n";
}

std::optional<MapFormat> MapFormatOfName(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "maps.v2/level" has no extension.
    // "out/Level.TMX" gives Tmx, as case does not count.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    const std::string extension = Lower(path.substr(dot));
    if (extension == ".tmx") return MapFormat::Tmx;
    if (extension == ".tmj" || extension == ".json") return MapFormat::Json;
    return std::nullopt;
}

// The content decides the format, not the file's name, so a JSON map saved as .tmx is still read.
// On failure `error` says why, and `map` must not be used, since it may hold what was read up to
// that point.
bool ReadLevelMap(std::span<const uint8_t> bytes, LevelMap& map, std::string& error) {
    // Clears what an earlier read left; the readers append to map.objects and would otherwise add
    // to the old ones.
    map = LevelMap{};
    if (bytes.size() > kMaxMapFileBytes) {
        error = "the map file is larger than 16 MiB";
        return false;
    }
    size_t i = 0;
    // A UTF-8 byte order mark, as some editors leave one.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    while (i < bytes.size() && std::isspace(bytes[i])) ++i;
    // Also reached by a file of nothing but blanks or a byte order mark. The test must precede
    // bytes[i] below, which would lie past the end.
    if (i == bytes.size()) {
        error = "the map file is empty";
        return false;
    }
    bool ok;
    if (bytes[i] == '<') {
        // The XML reader gets the whole buffer, so its byte positions are those of the file. The
        // JSON reader gets the bytes from the first brace on, and its positions count from there.
        ok = ReadTmx(bytes, map, error);
    } else if (bytes[i] == '{') {
        ok = ReadJsonMap(bytes.subspan(i), map, error);
    } else {
        error = "the map file is neither TMX (XML) nor JSON";
        return false;
    }
    return ok;
}
