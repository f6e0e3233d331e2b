// Levels as Tiled maps: every demo level written and read back unchanged in both formats, the
// layer encodings Tiled saves, what a small edit in the map becomes in the cartridge, and each
// kind of map the import refuses, with its reason.
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/LevelMap.h"
#include "editor/LevelTransfer.h"
#include "level/LevelLoader.h"
#include "objects/Enemy.h"
#include "objects/KindTable.h"
#include "rom/CartridgeLayout.h"
#include "support/TestSupport.h"

namespace {

// Turns levels of the loaded cartridge into map text, edits that text in memory and reads it back
// to see which cartridge bytes would change. Exported builds a LevelMap and writes it as text;
// Import parses text, plans the import and returns the outcome in a Plan. An unedited map must
// plan no writes, so writes seen elsewhere come from the edit made there. The string helpers match
// exact pieces of the exported text and so depend on how the writer lays it out. The last test
// goes through the editor session, where an import changes the cartridge and can be undone.
struct Plan {
    // Stays false when the text cannot even be parsed, because Import then returns before
    // planning.
    bool ok = false;
    // Tells a refusal that force would lift, such as a map of another cartridge, from one that
    // force cannot help.
    bool needsForce = false;
    // Empty together with ok means the map matches the cartridge; empty without ok means the map
    // was refused.
    std::vector<BankByte> writes;
    std::string error;
};

// Three bytes become four characters of six bits each. The bytes 1, 0, 0 give n = 0x010000 and the
// indexes 0, 16, 0, 0, so "AQAA"; the single byte 1 gives "AQ==".
std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes missing from the last group count as zero, so the bits left over in its last real
        // character are zero too.
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        // One byte left over ends in two '=' signs, two bytes left over end in one.
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// zlib (windowBits 15) or gzip (31) data of `bytes`.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes, int windowBits) {
    // Zeroing the struct leaves the allocator pointers null, which makes zlib use its own
    // allocator. deflateInit2 reads them, so they must be set before it.
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream, since its answer depends on the settings and the
    // wrapper. The buffer then holds the whole result of a single deflate call.
    std::vector<uint8_t> out(deflateBound(&s, uLong(bytes.size())) + 32);
    // zlib declares the input pointer without const by default, though deflate only reads through
    // it.
    s.next_in = const_cast<Bytef*>(bytes.data());
    s.avail_in = uInt(bytes.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    // With all the input given and room for all the output, one call must finish the stream. Any
    // other result would mean truncated data.
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Tiled stores the cells of a binary layer as 32-bit little-endian numbers, so the cell 0x105
// becomes 05 01 00 00. Shifting gives that order whatever the byte order of the machine.
std::vector<uint8_t> GidBytes(const std::vector<uint32_t>& gids) {
    std::vector<uint8_t> bytes;
    for (uint32_t g : gids) {
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(g >> (8 * k)));
    }
    return bytes;
}

// `text` with the first `from` replaced by `to`; the test fails when `from` is not there.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no '" << from << "' in the map";
    // EXPECT_NE does not stop the function, and replacing at npos would throw. The text is
    // returned unchanged instead, with the failure already recorded.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The <object ...> element of the map's object with this id, whole.
std::string ObjectElement(const std::string& tmx, int id) {
    // The closing quote belongs to the search, so id 1 does not also match id 10. The id has to be
    // the first attribute of the element.
    const size_t begin = tmx.find("<object id=\"" + std::to_string(id) + "\"");
    // "</object>" cannot match "</objectgroup>", so this finds the end of the object itself.
    const size_t end = tmx.find("</object>", begin);
    EXPECT_NE(begin, std::string::npos);
    // The 9 is the length of "</object>", which keeps the closing tag in the result. An element
    // cut out this way can be put back, changed, or added a second time.
    return begin == std::string::npos ? std::string() : tmx.substr(begin, end + 9 - begin);
}

// The CSV text between <data encoding="csv"> and </data>.
std::string CsvOf(const std::string& tmx) {
    const std::string open = "<data encoding=\"csv\">";
    const size_t begin = tmx.find(open) + open.size();
    return tmx.substr(begin, tmx.find("</data>", begin) - begin);
}

// Gives each test the demo cartridge in the document, plus the way out to text and back.
class LevelMapTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        DemoCartridge().LoadInto(Doc().cart);
    }

    // Both formats are written from the same kind of LevelMap, built from the cartridge as it is
    // at the time of the call. A failed build is recorded but does not stop the test.
    std::string Exported(int level, MapFormat format) {
        LevelMap map;
        std::string error;
        EXPECT_TRUE(BuildLevelMap(Rom(), level, "squares.png", map, error)) << error;
        return format == MapFormat::Tmx ? WriteTmx(map) : WriteJson(map);
    }

    // Parsing does not need to know the level; only the planning compares the map with the
    // cartridge. Either stage leaves its message in plan.error.
    Plan Import(const std::string& text, int level, bool force = false) {
        Plan plan;
        LevelMap map;
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        if (!ReadLevelMap(bytes, map, plan.error)) return plan;
        plan.ok = PlanImport(Rom(), level, map, force, plan.writes, plan.error, &plan.needsForce);
        return plan;
    }

    // Where the byte behind a CPU address lies.
    std::pair<size_t, size_t> BankOffset(int bank, unsigned address) {
        // The result uses the same bank and offset as a BankByte, so tests can compare planned
        // writes with it and index the image's banks.
        size_t b = 0, offset = 0;
        EXPECT_TRUE(Rom().Locate(bank, address, b, offset));
        return {b, offset};
    }
};

TEST_F(LevelMapTest, EveryLevelComesBackUnchangedInBothFormats) {
    for (int level = 0; level < layout::kLevelCount; ++level) {
        if (level == layout::kSkippedLevel) continue;
        for (MapFormat format : {MapFormat::Tmx, MapFormat::Json}) {
            SCOPED_TRACE("level " + std::to_string(level) + (format == MapFormat::Tmx ? " TMX" : " JSON"));
            // Force is left off, so the cartridge and level named in the exported map must also be
            // accepted as they stand.
            const Plan plan = Import(Exported(level, format), level);
            ASSERT_TRUE(plan.ok) << plan.error;
            EXPECT_TRUE(plan.writes.empty()) << plan.writes.size() << " bytes would change";
        }
    }
}

// The cells read from the CSV are the reference. They are encoded again in other ways, put into
// the same map text, and must give equal cells and an import without writes.
TEST_F(LevelMapTest, LayerEncodingsTiledSavesAllReadAsTheCsv) {
    const std::string tmx = Exported(0, MapFormat::Tmx);
    LevelMap csvMap;
    std::string error;
    ASSERT_TRUE(ReadLevelMap(std::vector<uint8_t>(tmx.begin(), tmx.end()), csvMap, error)) << error;
    const std::vector<uint8_t> raw = GidBytes(csvMap.gids);
    std::string tiles;
    for (uint32_t gid : csvMap.gids) tiles += "<tile gid=\"" + std::to_string(gid) + "\"/>";
    // Rebuilt from its parts so that Replace can swap the whole data element, attributes included.
    const std::string csvData = "<data encoding=\"csv\">" + CsvOf(tmx) + "</data>";
    // The plain base64 case has line breaks and spaces around its text, which the reader has to
    // pass over.
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"base64", "<data encoding=\"base64\">\n   " + Base64(raw) + "\n  </data>"},
        {"zlib", "<data encoding=\"base64\" compression=\"zlib\">" + Base64(Compress(raw, 15)) + "</data>"},
        {"gzip", "<data encoding=\"base64\" compression=\"gzip\">" + Base64(Compress(raw, 31)) + "</data>"},
        {"tile elements", "<data>" + tiles + "</data>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Replace(tmx, csvData, c.data);
        LevelMap map;
        ASSERT_TRUE(ReadLevelMap(std::vector<uint8_t>(text.begin(), text.end()), map, error)) << error;
        EXPECT_EQ(map.gids, csvMap.gids);
        // Equal cells are not the end of it: the edited text must also pass the checks of the
        // import.
        const Plan plan = Import(text, 0);
        EXPECT_TRUE(plan.ok && plan.writes.empty()) << plan.error;
    }
    // JSON's base64 layers, as Tiled writes them when the map's layer format says so.
    const std::string json = Exported(0, MapFormat::Json);
    const size_t begin = json.find("\"data\"");
    // The cells are a flat list of numbers, so the first ']' after the key closes the list.
    const size_t end = json.find(']', begin) + 1;
    for (const char* compression : {"", "zlib", "gzip"}) {
        SCOPED_TRACE(std::string("JSON base64 ") + compression);
        // The window bits choose the wrapper, so the stream has to agree with the compression
        // named in the text below.
        const std::vector<uint8_t> data = *compression ? Compress(raw, std::string(compression) == "gzip" ? 31 : 15) : raw;
        std::string text = json;
        text.replace(begin, end - begin,
                     "\"compression\": \"" + std::string(compression) + "\", \"encoding\": \"base64\", \"data\": \"" +
                         Base64(data) + "\"");
        const Plan plan = Import(text, 0);
        EXPECT_TRUE(plan.ok && plan.writes.empty()) << plan.error;
    }
}

TEST_F(LevelMapTest, OneCellChangedIsOneByteOfTheMap) {
    const LevelHeader header = ReadLevelHeader(Rom(), 0);
    // The map is stored row by row, so the byte after the first is the cell to its right.
    const int old = Rom().ReadByte(header.mapBank, unsigned(header.mapAddress) + 1);
    // Picks a square other than the one already there. The same square would plan no write and the
    // count below would be 0.
    const int square = old == 5 ? 6 : 5;
    std::string tmx = Exported(0, MapFormat::Tmx);
    const std::string csv = CsvOf(tmx);
    const size_t second = csv.find(',') + 1;  // cell (1, 0)
    // Map files number the squares from 1, as 0 means an empty cell. Square 5 is therefore written
    // as 6.
    const std::string changed = csv.substr(0, second) + std::to_string(square + 1) + csv.substr(csv.find(',', second));
    const Plan plan = Import(Replace(tmx, csv, changed), 0);
    ASSERT_TRUE(plan.ok) << plan.error;
    ASSERT_EQ(plan.writes.size(), 1u);
    const auto [bank, offset] = BankOffset(header.mapBank, unsigned(header.mapAddress) + 1);
    EXPECT_EQ(plan.writes[0].bank, bank);
    EXPECT_EQ(plan.writes[0].offset, offset);
    // The cartridge gets the square's own number, without the 1 added in the map text.
    EXPECT_EQ(plan.writes[0].value, square);
}

// Level 0 of the demo: crystal (id 1), apple (2, x 745, y 81), spider (3, x 71, top 4, bottom
// 14), ant (4, x1 521, x2 541, y 152), bird (5, x1 706, x2 726, y1 10, y2 180).
TEST_F(LevelMapTest, MovedOrStretchedObjectsWriteTheirRecordsOnly) {
    const std::string tmx = Exported(0, MapFormat::Tmx);
    // Rectangles relate to records by kind. An apple's y is 8 below its rectangle's top, so 100
    // gives 108. A spider's bottom is top + height - 16, so 4 + 66 - 16 = 54. A bird's rectangle
    // ends at its far corner, so 600 + 40 = 640 and 30 + 100 = 130.
    const struct {
        const char* name;
        int id;
        // When just one of the property and the rectangle is edited, the edited one counts: the
        // ant's x2 changes while its rectangle keeps the old width.
        std::string from, to;
        std::vector<int> want;  // the record's fields after the import
    } cases[] = {
        {"apple moved", 2, "x=\"745\" y=\"73\"", "x=\"700\" y=\"100\"", {700, 108}},
        {"spider moved whole", 3, "x=\"71\" y=\"4\"", "x=\"80\" y=\"40\"", {80, 40, 50}},
        {"spider's bottom stretched", 3, "height=\"26\"", "height=\"66\"", {71, 4, 54}},
        {"ant's right end by its property", 4, "name=\"x2\" type=\"int\" value=\"541\"",
         "name=\"x2\" type=\"int\" value=\"600\"", {521, 600, 152}},
        {"bird moved and shrunk", 5, "x=\"706\" y=\"10\" width=\"20\" height=\"170\"",
         "x=\"600\" y=\"30\" width=\"40\" height=\"100\"", {600, 640, 30, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string element = ObjectElement(tmx, c.id);
        // The inner Replace works inside the one element, so a value that also occurs in another
        // object cannot be hit by mistake.
        const Plan plan = Import(Replace(tmx, element, Replace(element, c.from, c.to)), 0);
        ASSERT_TRUE(plan.ok) << plan.error;
        // Without a write, the loop below would check nothing.
        ASSERT_FALSE(plan.writes.empty());
        // The object's record, from its entry (id - 1) in the level's run.
        const LevelHeader header = ReadLevelHeader(Rom(), 0);
        // The exported ids start at 1 and follow the entries, so the apple with id 2 is entry 1.
        const unsigned entry = unsigned(header.objectEntry) + layout::kObjectEntrySize * unsigned(c.id - 1);
        // The second byte of an entry gives the kind and the third the number of its record.
        const KindRow* row = KindRowForCode(Rom().ReadByte(1, entry + 1));
        ASSERT_NE(row, nullptr);
        const unsigned record = RecordAddress(*row, Rom().ReadByte(1, entry + 2));
        const auto [bank, first] = BankOffset(1, record);
        // The writes go into a copy, so the cartridge is still unedited for the next case.
        RomImage after(Rom());
        for (const BankByte& w : plan.writes) {
            EXPECT_EQ(w.bank, bank);
            EXPECT_GE(w.offset, first);
            EXPECT_LT(w.offset, first + size_t(row->recordSize)) << "a byte outside the record";
            after.banks[w.bank][w.offset] = w.value;
        }
        // Each layout is read in the order of the wanted numbers, with x as a word and y as a
        // byte. A kind that fits none of them leaves the list empty and fails the comparison.
        std::vector<int> fields;
        if (row->recordSize == 3) fields = {after.ReadWord(1, record), after.ReadByte(1, record + 2)};
        if (row->code == 0) fields = {after.ReadWord(1, record), after.ReadByte(1, record + 2), after.ReadByte(1, record + 3)};
        if (row->code == 6) fields = {after.ReadWord(1, record), after.ReadWord(1, record + 2), after.ReadByte(1, record + 4)};
        if (row->code == 8) {
            fields = {after.ReadWord(1, record), after.ReadWord(1, record + 2), after.ReadByte(1, record + 4),
                      after.ReadByte(1, record + 5)};
        }
        EXPECT_EQ(fields, c.want);
    }
}

// Each case spoils one thing in a good export. The wanted text names the cell, object or value at
// fault, so a refusal for some other reason fails too.
TEST_F(LevelMapTest, RefusalsNameWhatAndWhere) {
    const std::string tmx = Exported(0, MapFormat::Tmx);
    const std::string json = Exported(0, MapFormat::Json);
    const std::string csv = CsvOf(tmx);
    const std::string apple = ObjectElement(tmx, 2);
    const std::string spider = ObjectElement(tmx, 3);
    // The CSV starts with a line break, which serves here as an anchor so that the first cell is
    // matched and not the same number elsewhere.
    const std::string firstCell = "\n" + csv.substr(1, csv.find(',') - 1) + ",";
    // The numbers follow from the edits: cell 101 is square 100; 2147483650 is 2 with the top bit
    // set, Tiled's flip mark; an item at y -3 is at 5 in its record; a spider of height 20 has its
    // bottom at 4 + 20 - 16 = 8; and 24 x 6 squares are 144 cells.
    const struct {
        const char* name;
        std::string text;
        std::string reason;
        int level = 0;
        // Set for the map of another level's size, which would otherwise be refused for its level
        // before its size is looked at.
        bool force = false;
    } cases[] = {
        {"another level's size", Exported(1, MapFormat::Tmx), "but level 0 is 24 x 6", 0, true},
        {"a square the level does not offer", Replace(tmx, firstCell, "\n101,"), "cell (0, 0) holds square 100, but level 0 offers squares 0-99"},
        {"a tile past the tileset", Replace(tmx, firstCell, "\n300,"), "cell (0, 0) holds tile 300"},
        {"an empty cell", Replace(tmx, firstCell, "\n0,"), "cell (0, 0) is empty"},
        {"a flipped tile", Replace(tmx, firstCell, "\n2147483650,"), "cell (0, 0) is flipped"},
        {"an object added", Replace(tmx, "</objectgroup>", "<object id=\"9\" x=\"10\" y=\"10\" width=\"16\" height=\"16\"/></objectgroup>"),
         "objects cannot be added"},
        {"an object added under a new entry", Replace(tmx, "</objectgroup>", Replace(apple, "value=\"1\"", "value=\"7\"") + "</objectgroup>"),
         "names entry 7"},
        {"an object given twice", Replace(tmx, "</objectgroup>", apple + "</objectgroup>"), "both name entry 1"},
        {"an object removed", Replace(tmx, apple, ""), "the apple at entry 1 of level 0 (x 745, y 81) is missing"},
        {"another kind", Replace(tmx, "type=\"apple\"", "type=\"cherry\""), "an object's kind cannot change"},
        {"another record", Replace(tmx, apple, Replace(apple, "name=\"record\" type=\"int\" value=\"", "name=\"record\" type=\"int\" value=\"9")),
         "an object's entry cannot change"},
        {"an item past the right edge", Replace(tmx, "x=\"745\"", "x=\"765\""), "x 765, y 81 lies outside what the editor allows (x 0-760"},
        {"an item above the top", Replace(tmx, "x=\"745\" y=\"73\"", "x=\"745\" y=\"-3\""), "x 745, y 5 lies outside"},
        {"a spider's range too short", Replace(tmx, "height=\"26\"", "height=\"20\""), "top 4, bottom 8 lies outside"},
        {"an item resized", Replace(tmx, apple, Replace(apple, "width=\"16\"", "width=\"20\"")), "its width is 20"},
        {"a property and the rectangle disagree", Replace(tmx, spider, Replace(Replace(spider, "y=\"4\"", "y=\"10\""), "name=\"top\" type=\"int\" value=\"4\"", "name=\"top\" type=\"int\" value=\"6\"")),
         "its property \"top\" (6) and its rectangle (top 10) disagree"},
        {"another cartridge", Replace(tmx, "name=\"cartridge\" value=\"", "name=\"cartridge\" value=\"x"), "the map comes from another cartridge"},
        {"another level", Replace(tmx, "name=\"level\" type=\"int\" value=\"0\"", "name=\"level\" type=\"int\" value=\"2\""), "the map is of level 2"},
        {"malformed XML", tmx.substr(0, tmx.size() / 2), "the XML is malformed at byte"},
        {"not a map", "<?xml version=\"1.0\"?><tileset/>", "the XML holds no <map>"},
        {"malformed JSON", json.substr(0, json.size() / 2), "the JSON is malformed at byte"},
        {"JSON nested deep", std::string(5000, '[') + std::string(5000, ']'), "neither TMX"},
        {"JSON objects nested deep", "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}", "nested deeper than 64"},
        {"a huge number", Replace(tmx, "x=\"745\"", "x=\"1e300\""), "1e300 is out of range"},
        {"a huge JSON number", Replace(json, "\"width\": 24", "\"width\": 99999999999999999999999"), "out of range"},
        {"a number past a double", "{\"type\": \"map\", \"width\": 1e999}", "the JSON is malformed"},
        {"a huge map width", Replace(tmx, "width=\"24\" height=\"6\" tilewidth", "width=\"4000000000\" height=\"6\" tilewidth"), "out of range"},
        {"a fraction of a pixel", Replace(tmx, "x=\"745\"", "x=\"745.5\""), "745.5 is not a whole number"},
        {"a cell short", Replace(tmx, csv, csv.substr(0, csv.rfind(','))), "holds 143 cells, not the map's 144"},
        {"a cell too many", Replace(tmx, csv, csv + ",1"), "more than the map's 144 cells"},
        {"zstd layers", Replace(tmx, "<data encoding=\"csv\">" + csv, "<data encoding=\"base64\" compression=\"zstd\">AAAA"), "compressed with zstd"},
        {"base64 of the wrong size", Replace(tmx, "<data encoding=\"csv\">" + csv, "<data encoding=\"base64\">AAAAAAAAAAA="), "holds 2 cells, not the map's 144"},
        {"damaged zlib data", Replace(tmx, "<data encoding=\"csv\">" + csv, "<data encoding=\"base64\" compression=\"zlib\">eJzLSM3JyQcABiwCFQ=="), "zlib data"},
        {"not base64", Replace(tmx, "<data encoding=\"csv\">" + csv, "<data encoding=\"base64\">**"), "not base64"},
        {"a second tileset", Replace(tmx, "<layer ", "<tileset firstgid=\"500\" source=\"x.tsx\"/><layer "), "2 tilesets"},
        {"a rotated object", Replace(tmx, "x=\"745\"", "rotation=\"90\" x=\"745\""), "is rotated"},
        {"no object layer", Replace(tmx, "name=\"objects\"", "name=\"things\""), "no object layer named \"objects\""},
        {"an empty file", "  \n", "the map file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plan plan = Import(c.text, c.level, c.force);
        EXPECT_FALSE(plan.ok);
        // A refusal must not leave half a plan behind for a caller to apply.
        EXPECT_TRUE(plan.writes.empty());
        EXPECT_NE(plan.error.find(c.reason), std::string::npos) << "the reason given: " << plan.error;
    }
}

TEST_F(LevelMapTest, ForceTakesAMapOfAnotherCartridgeOrLevel) {
    // The level is the right one and just the cartridge's mark differs, so this mark alone causes
    // the first refusal.
    const std::string tmx = Replace(Exported(2, MapFormat::Tmx), "name=\"cartridge\" value=\"", "name=\"cartridge\" value=\"x");
    Plan plan = Import(tmx, 2);
    EXPECT_FALSE(plan.ok);
    EXPECT_TRUE(plan.needsForce);
    plan = Import(tmx, 2, true);
    EXPECT_TRUE(plan.ok && plan.writes.empty()) << plan.error;
    // A refusal of the map's content is no matter of force.
    plan = Import(Replace(tmx, "x=\"", "x=\"9999"), 2, true);
    EXPECT_FALSE(plan.ok);
    // A caller can therefore offer to force an import only where that would help.
    EXPECT_FALSE(plan.needsForce);
}

TEST_F(LevelMapTest, TheHashOverlooksWhatImportsChange) {
    const std::string before = CartridgeHash(Rom());
    const LevelHeader header = ReadLevelHeader(Rom(), 5);
    // Maps exported before an import must still be accepted after it, so the hash may not depend
    // on map cells.
    Rom().WriteByte(header.mapBank, unsigned(header.mapAddress) + 7, 3);
    EXPECT_EQ(CartridgeHash(Rom()), before) << "a map cell changed the hash";
    const LevelHeader first = ReadLevelHeader(Rom(), 0);
    // The value has to differ from the demo's own byte, or the hash would rightly stay the same.
    Rom().WriteByte(first.paletteBank, unsigned(first.paletteAddress) + 4, 0x21);
    EXPECT_NE(CartridgeHash(Rom()), before) << "a palette colour left the hash as it was";
}

TEST_F(LevelMapTest, TheEditorImportsAsOneUndoStep) {
    // Starts on another level, so that the import has to switch the view to level 0.
    S().ShowLevel(3);
    const std::vector<std::vector<uint8_t>> before = Rom().banks;
    std::string tmx = Exported(0, MapFormat::Tmx);
    tmx = Replace(tmx, "x=\"745\"", "x=\"700\"");
    const std::string csv = CsvOf(tmx);
    // Puts square 4 in the first cell, so that the import touches the map as well as an object.
    tmx = Replace(tmx, csv, "\n5" + csv.substr(csv.find(',')));
    LevelMap map;
    std::string error;
    ASSERT_TRUE(ReadLevelMap(std::vector<uint8_t>(tmx.begin(), tmx.end()), map, error)) << error;
    size_t written = 0;
    ASSERT_TRUE(ImportLevelMap(S(), 0, map, false, error, nullptr, &written)) << error;
    EXPECT_EQ(S().Level(), 0) << "the level imported into is not shown";
    // 745 is 0x02E9 and 700 is 0x02BC, so the apple's x differs in one byte; the map cell is the
    // second.
    EXPECT_GE(written, 2u);
    EXPECT_NE(Rom().banks, before);
    EXPECT_EQ(Doc().journal.StepCount(), 1u);
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(Rom().banks, before);
    // Nothing is left to undo, so the cell and the apple went into the same step.
    EXPECT_FALSE(S().CanUndo());
    // A refused import leaves no step and no byte changed.
    ASSERT_TRUE(S().Redo());
    const std::vector<std::vector<uint8_t>> imported = Rom().banks;
    // A missing object makes the import refuse the map, which otherwise matches the cartridge
    // again after the redo.
    map.objects.pop_back();
    EXPECT_FALSE(ImportLevelMap(S(), 0, map, false, error));
    EXPECT_EQ(Rom().banks, imported);
    EXPECT_EQ(Doc().journal.StepCount(), 1u);
}

}  // namespace
