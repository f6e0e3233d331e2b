#include "editor/LevelTransfer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>

#include "editor/Document.h"
#include "editor/EditorSession.h"
#include "editor/Translate.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "level/ScreenLayout.h"
#include "level/ViewCanvas.h"
#include "objects/Enemy.h"
#include "objects/KindTable.h"
#include "rom/CartridgeLayout.h"
#include "rom/FileIo.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

#ifndef TAMLO_VERSION
#define TAMLO_VERSION "unknown"
#endif

namespace {

constexpr int kRecordBank = layout::kHeaderBank;
// The editor walks no further: a run longer than this is a damaged cartridge.
constexpr int kMaxEntries = 35;

// How a kind's record reads and what rectangle the editor outlines for it.
enum class Shape { Item, Drop, Spider, Ant, Bird };

struct Field {
    const char* name;
    unsigned offset;
    bool word;
};

// The fields that say where an object lies; where the range's ends are: low and high x, low and
// high y (-1: none), and the drag part that moves each end.
struct KindFields {
    int code;
    const char* name;  // in English, for the map
    Shape shape;
    std::vector<Field> fields;
    int lowX, highX, lowY, highY;
    int lowXPart, highXPart, lowYPart, highYPart;
};

const std::vector<KindFields>& Kinds() {
    static const std::vector<KindFields> kinds = {
        {0, "spider", Shape::Spider, {{"x", 0, true}, {"top", 2, false}, {"bottom", 3, false}}, 0, -1, 1, 2, 0, 0, 1, 2},
        {2, "apple", Shape::Item, {{"x", 0, true}, {"y", 2, false}}, 0, -1, 1, -1, 0, 0, 0, 0},
        {3, "cherry", Shape::Item, {{"x", 0, true}, {"y", 2, false}}, 0, -1, 1, -1, 0, 0, 0, 0},
        {5, "drop", Shape::Drop, {{"x", 0, true}, {"top", 2, false}, {"bottom", 3, false}}, 0, -1, 1, 2, 0, 0, 1, 2},
        {6, "ant", Shape::Ant, {{"x1", 0, true}, {"x2", 2, true}, {"y", 4, false}}, 0, 1, 2, -1, 1, 2, 0, 0},
        {8, "bird", Shape::Bird, {{"x1", 0, true}, {"x2", 2, true}, {"y1", 4, false}, {"y2", 5, false}}, 0, 1, 2, 3, 1,
         2, 3, 4},
        {12, "crystal", Shape::Item, {{"x", 0, true}, {"y", 2, false}}, 0, -1, 1, -1, 0, 0, 0, 0},
    };
    return kinds;
}

const KindFields* FieldsFor(int code) {
    for (const KindFields& k : Kinds())
        if (k.code == code) return &k;
    return nullptr;
}

using Values = std::vector<int64_t>;

struct Rect {
    int64_t x, y, width, height;
    bool operator==(const Rect&) const = default;
};

Rect RectOf(const KindFields& k, const Values& v) {
    switch (k.shape) {
    case Shape::Item: return {v[0], v[1] - 8, 16, 16};
    case Shape::Drop: return {v[0], v[1], 8, v[2] - v[1] + 8};
    case Shape::Spider: return {v[0], v[1], 16, v[2] - v[1] + 16};
    case Shape::Ant: return {v[0], v[2], v[1] - v[0] + 16, 8};
    case Shape::Bird: return {v[0], v[2], v[1] - v[0], v[3] - v[2]};
    }
    return {};
}

// The fields a rectangle stands for; empty with `error` when its fixed side was changed.
std::optional<Values> ValuesOf(const KindFields& k, const Rect& r, std::string& error) {
    auto fixed = [&](const char* side, int64_t got, int64_t want) {
        if (got == want) return true;
        error = std::string("its ") + side + " is " + std::to_string(got) + ", but a " + k.name + "'s " + side +
                " is always " + std::to_string(want);
        return false;
    };
    switch (k.shape) {
    case Shape::Item:
        if (!fixed("width", r.width, 16) || !fixed("height", r.height, 16)) return std::nullopt;
        return Values{r.x, r.y + 8};
    case Shape::Drop:
        if (!fixed("width", r.width, 8)) return std::nullopt;
        return Values{r.x, r.y, r.y + r.height - 8};
    case Shape::Spider:
        if (!fixed("width", r.width, 16)) return std::nullopt;
        return Values{r.x, r.y, r.y + r.height - 16};
    case Shape::Ant:
        if (!fixed("height", r.height, 8)) return std::nullopt;
        return Values{r.x, r.x + r.width - 16, r.y};
    case Shape::Bird: return Values{r.x, r.x + r.width, r.y, r.y + r.height};
    }
    return std::nullopt;
}

struct LevelObject {
    int entry;
    int record;
    const KindRow* row;
    const KindFields* fields;
};

Values ReadValues(const RomImage& rom, const LevelObject& o) {
    Values v;
    const unsigned address = RecordAddress(*o.row, o.record);
    for (const Field& f : o.fields->fields) {
        v.push_back(f.word ? rom.ReadWord(kRecordBank, address + f.offset) : rom.ReadByte(kRecordBank, address + f.offset));
    }
    return v;
}

std::string ValuesText(const KindFields& k, const Values& v) {
    std::string text;
    for (size_t i = 0; i < k.fields.size(); ++i) {
        text += (i ? ", " : "") + std::string(k.fields[i].name) + " " + std::to_string(v[i]);
    }
    return text;
}

// The level's objects the editor shows (entries of a kind), in the order of their entries.
bool ReadLevelObjects(const RomImage& rom, const LevelHeader& header, std::vector<LevelObject>& objects,
                      std::string& error) {
    objects.clear();
    for (int entry = 0;; ++entry) {
        const unsigned address = unsigned(header.objectEntry) + layout::kObjectEntrySize * unsigned(entry);
        if (rom.ReadByte(kRecordBank, address) != header.levelKey) return true;
        if (entry >= kMaxEntries) {
            error = "level " + std::to_string(header.levelKey) + " has too many objects (its object run is damaged)";
            return false;
        }
        const int code = rom.ReadByte(kRecordBank, address + 1);
        const KindRow* row = KindRowForCode(code);
        const KindFields* fields = FieldsFor(code);
        if (row && fields) objects.push_back({entry, rom.ReadByte(kRecordBank, address + 2), row, fields});
    }
}

std::string ObjectText(const LevelObject& o) { return std::string("the ") + o.fields->name + " at entry " + std::to_string(o.entry); }

// Marks the byte behind a CPU address seen with `bank` switched in.
void Mark(const RomImage& rom, std::vector<bool>& marks, int bank, unsigned address) {
    size_t b, offset;
    if (rom.Locate(bank, address, b, offset)) marks[b * kBankSize + offset] = true;
}

const MapProperty* Property(const MapProperties& properties, const std::string& name) {
    const auto it = properties.find(name);
    return it == properties.end() ? nullptr : &it->second;
}

// Runs the editor's drag rules on the record held in `scratch`: the moves of the whole object
// and the drags of its ends, in every order up to `depth` steps, until the record holds `want`.
// The record is left holding what the last try gave.
bool Reachable(RomImage& scratch, const LevelHeader& header, const LevelObject& o, const Values& want) {
    const KindFields& k = *o.fields;
    const ObjectRecords records{scratch, header};
    const unsigned address = RecordAddress(*o.row, o.record);
    const size_t size = size_t(o.row->recordSize);
    const int depth = int(k.fields.size()) + 1;
    std::function<bool(int)> search = [&](int left) -> bool {
        if (ReadValues(scratch, o) == want) return true;
        if (left == 0) return false;
        std::vector<uint8_t> saved(size);
        scratch.ReadBytes(kRecordBank, address, saved.data(), size);
        const Values now = ReadValues(scratch, o);
        struct Step {
            int part;
            int64_t px, py;
        };
        std::vector<Step> steps;
        const int64_t cx = now[size_t(k.lowX)], cy = now[size_t(k.lowY)];
        std::vector<int64_t> moveX = {want[size_t(k.lowX)]}, moveY = {want[size_t(k.lowY)]};
        if (k.highX >= 0) moveX.push_back(want[size_t(k.highX)] - (now[size_t(k.highX)] - now[size_t(k.lowX)]));
        if (k.highY >= 0) moveY.push_back(want[size_t(k.highY)] - (now[size_t(k.highY)] - now[size_t(k.lowY)]));
        for (int64_t px : moveX)
            for (int64_t py : moveY) steps.push_back({0, px, py});
        if (k.highX >= 0) {
            steps.push_back({k.lowXPart, want[size_t(k.lowX)], cy});
            steps.push_back({k.highXPart, want[size_t(k.highX)], cy});
        }
        if (k.highY >= 0) {
            steps.push_back({k.lowYPart, cx, want[size_t(k.lowY)]});
            steps.push_back({k.highYPart, cx, want[size_t(k.highY)]});
        }
        for (const Step& s : steps) {
            // Pointers far outside any level are clamped by the rules all the same.
            const int px = int(std::clamp<int64_t>(s.px, -100000, 100000));
            const int py = int(std::clamp<int64_t>(s.py, -100000, 100000));
            Grab grab;
            grab.dragging = 1;
            grab.grabbedPart = s.part;
            o.row->kind->Drag(records, o.record, grab, px, py);
            if (search(left - 1)) return true;
            for (size_t i = 0; i < size; ++i) scratch.WriteByte(kRecordBank, address + unsigned(i), saved[i]);
        }
        return false;
    };
    return search(depth);
}

std::string LimitsText(const KindFields& k, const LevelHeader& header) {
    const int w = header.width * kSquareSize;
    switch (k.shape) {
    case Shape::Item: return "x 0-" + std::to_string(w - 8) + ", y 8-184";
    case Shape::Drop: return "x 0-" + std::to_string(w - 8) + ", top from 0, bottom at most 192, at least 10 apart";
    case Shape::Spider: return "x 0-" + std::to_string(w - 8) + ", top from 0, bottom at most 176, at least 10 apart";
    case Shape::Ant: return "x1 from 0, x2 at most " + std::to_string(w) + ", at least 20 apart, y 0-184";
    case Shape::Bird:
        return "x1 from 0, x2 at most " + std::to_string(w) + ", at least 20 apart; y1 from 0, y2 at most 192, at least 10 apart";
    }
    return {};
}

}  // namespace

std::string CartridgeHash(const RomImage& rom) {
    std::vector<bool> marks(size_t(kBankCount) * kBankSize, false);
    for (int n = 0; n < layout::kLevelCount; ++n) {
        const LevelHeader header = ReadLevelHeader(rom, n);
        const unsigned cells = unsigned(header.width) * unsigned(header.height);
        for (unsigned i = 0; i < cells; ++i) Mark(rom, marks, header.mapBank, unsigned(header.mapAddress) + i);
        std::vector<LevelObject> objects;
        std::string ignored;
        ReadLevelObjects(rom, header, objects, ignored);
        for (const LevelObject& o : objects) {
            const unsigned address = RecordAddress(*o.row, o.record);
            for (const Field& f : o.fields->fields) {
                Mark(rom, marks, kRecordBank, address + f.offset);
                if (f.word) Mark(rom, marks, kRecordBank, address + f.offset + 1);
            }
        }
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<uint8_t> bank(kBankSize);
    for (size_t b = 0; b < rom.banks.size() && b < size_t(kBankCount); ++b) {
        for (size_t i = 0; i < size_t(kBankSize); ++i) bank[i] = marks[b * kBankSize + i] ? 0 : rom.banks[b][i];
        crc = crc32(crc, bank.data(), uInt(bank.size()));
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc & 0xFFFFFFFFul));
    return text;
}

bool ReadObjectPlaces(const RomImage& rom, int level, std::vector<ObjectPlace>& places, std::string& error) {
    const LevelHeader header = ReadLevelHeader(rom, level);
    std::vector<LevelObject> objects;
    places.clear();
    if (!ReadLevelObjects(rom, header, objects, error)) return false;
    for (const LevelObject& o : objects) {
        const KindFields& k = *o.fields;
        const Values v = ReadValues(rom, o);
        ObjectPlace place{o.entry, k.code, o.record, k.name, {}, {}};
        for (size_t i = 0; i < v.size(); ++i) place.fields.emplace_back(k.fields[i].name, v[i]);
        if (k.highX >= 0) place.spans.push_back(v[size_t(k.highX)] - v[size_t(k.lowX)]);
        if (k.highY >= 0) place.spans.push_back(v[size_t(k.highY)] - v[size_t(k.lowY)]);
        places.push_back(std::move(place));
    }
    return true;
}

bool BuildLevelMap(const RomImage& rom, int level, const std::string& tilesetImage, LevelMap& map, std::string& error) {
    const LevelHeader header = ReadLevelHeader(rom, level);
    std::vector<LevelObject> objects;
    if (!ReadLevelObjects(rom, header, objects, error)) return false;
    if (header.width <= 0) {
        error = "level " + std::to_string(level) + " has a map 0 squares wide";
        return false;
    }
    map = LevelMap{};
    map.width = header.width;
    map.height = header.height;
    map.tileWidth = map.tileHeight = kSquareSize;
    map.firstGid = 1;
    map.tilesetImage = tilesetImage;
    const size_t cells = size_t(header.width) * size_t(header.height);
    std::vector<uint8_t> squares(cells);
    rom.ReadBytes(header.mapBank, unsigned(header.mapAddress), squares.data(), cells);
    int highest = SquaresList::MaxSquareIndex(level);
    for (uint8_t s : squares) {
        map.gids.push_back(uint32_t(s) + 1);
        highest = std::max<int>(highest, s);
    }
    // Squares the level does not offer but its map holds are in the tileset too, so Tiled shows them.
    map.tileCount = highest + 1;
    map.tilesetColumns = kTilesetColumns;
    for (const LevelObject& o : objects) {
        const Values v = ReadValues(rom, o);
        const Rect r = RectOf(*o.fields, v);
        MapObject object;
        object.id = o.entry + 1;
        object.name = o.fields->name;
        object.kind = o.fields->name;
        object.x = r.x;
        object.y = r.y;
        object.width = r.width;
        object.height = r.height;
        object.properties["kind"].number = o.fields->code;
        object.properties["entry"].number = o.entry;
        object.properties["record"].number = o.record;
        for (size_t i = 0; i < v.size(); ++i) object.properties[o.fields->fields[i].name].number = v[i];
        map.objects.push_back(std::move(object));
    }
    map.properties["level"].number = level;
    map.properties["cartridge"] = MapProperty{true, 0, CartridgeHash(rom)};
    map.properties["editor"] = MapProperty{true, 0, std::string("TamloEdit ") + TAMLO_VERSION};
    return true;
}

bool DrawTileset(const RomImage& rom, ViewState& view, int count, TilesetPicture& picture) {
    if (count <= 0 || count > 256) return false;
    const int rows = (count + kTilesetColumns - 1) / kTilesetColumns;
    WidgetSet widgets;
    const char* name = "Tileset";
    widgets.CreateWidget(name, 0, kTilesetColumns * kSquareSize, rows * kSquareSize, nullptr);
    Widget* widget = widgets.Find(name);
    if (!widget || !widget->baseSurface) return false;
    widgets.SetPersistentDrawing(*widget);
    // Squares past `count` in the last row stay black, as the picker's gaps.
    for (int s = 0; s < count; ++s) {
        uint8_t definition[kSquareBytes];
        view.level.ReadDefinition(rom, s, definition);
        const int x = (s % kTilesetColumns) * kSquareSize, y = (s / kTilesetColumns) * kSquareSize;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                PlotTile(view.tables, Background, definition[4 * r + c], SubPalette(definition[16], r, c), *widget,
                         x + 8 * c, y + 8 * r);
            }
        }
    }
    SDL_Surface* surface = widget->baseSurface.get();
    if (surface->format->BytesPerPixel != 3) return false;
    SurfaceLock lock(surface);
    if (!lock.Usable()) return false;
    picture.width = surface->w;
    picture.height = surface->h;
    picture.rgb.clear();
    picture.rgb.reserve(size_t(picture.width) * size_t(picture.height) * 3);
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        picture.rgb.insert(picture.rgb.end(), row, row + size_t(surface->w) * 3);
    }
    return true;
}

bool PlanImport(const RomImage& rom, int level, const LevelMap& map, bool force, std::vector<BankByte>& writes,
                std::string& error, bool* needsForce) {
    writes.clear();
    if (needsForce) *needsForce = false;
    if (level < 0 || level >= layout::kLevelCount) {
        error = "there is no level " + std::to_string(level);
        return false;
    }
    const LevelHeader header = ReadLevelHeader(rom, level);
    const std::string levelText = "level " + std::to_string(level);
    if (map.tileWidth != kSquareSize || map.tileHeight != kSquareSize) {
        error = "the map's tiles are " + std::to_string(map.tileWidth) + " x " + std::to_string(map.tileHeight) +
                " pixels, not 32 x 32";
        return false;
    }
    if (map.width != header.width || map.height != header.height) {
        error = "the map is " + std::to_string(map.width) + " x " + std::to_string(map.height) + " cells, but " +
                levelText + " is " + std::to_string(header.width) + " x " + std::to_string(header.height);
        return false;
    }
    if (!force) {
        const MapProperty* cartridge = Property(map.properties, "cartridge");
        const MapProperty* from = Property(map.properties, "level");
        std::string why;
        if (!cartridge || !cartridge->isText) {
            why = "the map names no cartridge (map property \"cartridge\")";
        } else if (cartridge->text != CartridgeHash(rom)) {
            why = "the map comes from another cartridge (map property \"cartridge\" is " + cartridge->text.substr(0, 20) +
                  ", this cartridge's is " + CartridgeHash(rom) + ")";
        } else if (!from || from->isText || from->number != level) {
            why = "the map is of " + (from && !from->isText ? "level " + std::to_string(from->number) : "no level") +
                  " (map property \"level\"), not of " + levelText;
        }
        if (!why.empty()) {
            error = why;
            if (needsForce) *needsForce = true;
            return false;
        }
    }
    std::vector<LevelObject> objects;
    if (!ReadLevelObjects(rom, header, objects, error)) return false;

    RomImage scratch(rom);
    LevelState state;
    state.level = level;
    state.header = header;
    const int offered = SquaresList::MaxSquareIndex(level);
    for (int64_t y = 0; y < map.height; ++y) {
        for (int64_t x = 0; x < map.width; ++x) {
            const uint32_t gid = map.gids[size_t(y * map.width + x)];
            const std::string cell = "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            if (gid & 0xF0000000u) {
                error = cell + " is flipped or rotated, which a square cannot be";
                return false;
            }
            if (gid == 0) {
                error = cell + " is empty";
                return false;
            }
            const int64_t square = int64_t(gid) - map.firstGid;
            if (square < 0 || square > 255) {
                error = cell + " holds tile " + std::to_string(gid) + ", which is no square of the tileset";
                return false;
            }
            unsigned address;
            if (!state.CellAddress(int(x), int(y), address)) continue;
            if (scratch.ReadByte(header.mapBank, address) == square) continue;
            if (square > offered) {
                error = cell + " holds square " + std::to_string(square) + ", but " + levelText + " offers squares 0-" +
                        std::to_string(offered);
                return false;
            }
            scratch.WriteByte(header.mapBank, address, uint8_t(square));
        }
    }

    // Each object of the map matched with its entry.
    std::vector<const MapObject*> byEntry(objects.size(), nullptr);
    for (const MapObject& m : map.objects) {
        const MapProperty* entry = Property(m.properties, "entry");
        if (!entry || entry->isText) {
            error = m.where + " has no property \"entry\": objects cannot be added";
            return false;
        }
        const auto it = std::find_if(objects.begin(), objects.end(),
                                     [&](const LevelObject& o) { return o.entry == entry->number; });
        if (it == objects.end()) {
            error = m.where + " names entry " + std::to_string(entry->number) + ", which " + levelText +
                    " has no object at: objects cannot be added";
            return false;
        }
        const size_t i = size_t(it - objects.begin());
        if (byEntry[i]) {
            error = m.where + " and " + byEntry[i]->where + " both name entry " + std::to_string(entry->number);
            return false;
        }
        byEntry[i] = &m;
        const MapProperty* kind = Property(m.properties, "kind");
        if ((kind && (kind->isText || kind->number != it->fields->code)) || (!m.kind.empty() && m.kind != it->fields->name)) {
            error = m.where + " is a " + (m.kind.empty() ? "kind " + std::to_string(kind->number) : m.kind.substr(0, 20)) +
                    ", but entry " + std::to_string(it->entry) + " of " + levelText + " is a " + it->fields->name +
                    ": an object's kind cannot change";
            return false;
        }
        const MapProperty* record = Property(m.properties, "record");
        if (record && (record->isText || record->number != it->record)) {
            error = m.where + " names record " + (record->isText ? record->text.substr(0, 20) : std::to_string(record->number)) +
                    ", but entry " + std::to_string(it->entry) + " of " + levelText + " uses record " +
                    std::to_string(it->record) + ": an object's entry cannot change";
            return false;
        }
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!byEntry[i]) {
            error = ObjectText(objects[i]) + " of " + levelText + " (" +
                    ValuesText(*objects[i].fields, ReadValues(rom, objects[i])) +
                    ") is missing from the map: objects cannot be removed";
            return false;
        }
    }

    // Where each object is to go: its rectangle when moved or resized in the map, else its properties.
    struct Wanted {
        size_t object;
        Values values;
    };
    std::vector<Wanted> wanted;
    for (size_t i = 0; i < objects.size(); ++i) {
        const LevelObject& o = objects[i];
        const MapObject& m = *byEntry[i];
        const KindFields& k = *o.fields;
        const Values current = ReadValues(rom, o);
        const Rect rect{m.x, m.y, m.width, m.height};
        Values target = current;
        std::optional<Values> fromRect;
        if (rect != RectOf(k, current)) {
            std::string why;
            fromRect = ValuesOf(k, rect, why);
            if (!fromRect) {
                error = m.where + " (" + ObjectText(o) + "): " + why;
                return false;
            }
            target = *fromRect;
        }
        for (size_t f = 0; f < k.fields.size(); ++f) {
            const MapProperty* p = Property(m.properties, k.fields[f].name);
            if (!p || p->isText || p->number == current[f]) continue;
            if (fromRect && p->number != (*fromRect)[f]) {
                error = m.where + " (" + ObjectText(o) + "): its property \"" + k.fields[f].name + "\" (" +
                        std::to_string(p->number) + ") and its rectangle (" + k.fields[f].name + " " +
                        std::to_string((*fromRect)[f]) + ") disagree";
                return false;
            }
            target[f] = p->number;
        }
        if (target != current) wanted.push_back({i, target});
    }
    // Objects that share a record must agree on where it goes.
    for (size_t a = 0; a < wanted.size(); ++a) {
        for (size_t b = a + 1; b < wanted.size(); ++b) {
            const LevelObject& oa = objects[wanted[a].object];
            const LevelObject& ob = objects[wanted[b].object];
            if (oa.row == ob.row && oa.record == ob.record && wanted[a].values != wanted[b].values) {
                error = ObjectText(oa) + " and " + ObjectText(ob) + " share record " + std::to_string(oa.record) +
                        ", but the map puts them in different places";
                return false;
            }
        }
    }
    for (const Wanted& w : wanted) {
        const LevelObject& o = objects[w.object];
        if (!Reachable(scratch, header, o, w.values)) {
            error = byEntry[w.object]->where + " (" + ObjectText(o) + "): " + ValuesText(*o.fields, w.values) +
                    " lies outside what the editor allows (" + LimitsText(*o.fields, header) + ")";
            return false;
        }
    }
    for (size_t b = 0; b < rom.banks.size() && b < scratch.banks.size(); ++b) {
        for (size_t i = 0; i < rom.banks[b].size() && i < scratch.banks[b].size(); ++i) {
            if (rom.banks[b][i] != scratch.banks[b][i]) writes.push_back({uint8_t(b), uint16_t(i), scratch.banks[b][i]});
        }
    }
    return true;
}

bool ImportLevelMap(EditorSession& session, int level, const LevelMap& map, bool force, std::string& error,
                    bool* needsForce, size_t* written) {
    if (!session.Usable()) {
        error = "no cartridge is open";
        return false;
    }
    std::vector<BankByte> writes;
    if (!PlanImport(session.document().cart.rom, level, map, force, writes, error, needsForce)) return false;
    if (written) *written = writes.size();
    if (writes.empty()) return true;
    if (session.Level() != level) session.ShowLevel(level);
    Document& doc = session.document();
    session.state().objects.ClearSelection();
    doc.BeginStep(level);
    doc.journal.NameStep(Localized("import planszy %1", {std::to_string(level)}));
    {
        // Through the address map, so the journal and the views see every byte, painted together.
        DocumentBatch batch(doc);
        for (const BankByte& w : writes) doc.cart.rom.WriteByte(w.bank, 0x8000u + w.offset, w.value);
    }
    doc.EndStep();
    return true;
}

bool ExportShownLevel(EditorSession& session, const std::string& mapPath, std::string& mapText,
                      std::string& tilesetPath, TilesetPicture& tileset, std::string& error) {
    if (!session.Usable()) {
        error = "no cartridge is open";
        return false;
    }
    const std::optional<MapFormat> format = MapFormatOfName(mapPath);
    if (!format) {
        error = mapPath + ": a map's name ends in .tmx, .tmj or .json";
        return false;
    }
    const size_t slash = mapPath.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : mapPath.substr(0, slash + 1);
    const std::string name = mapPath.substr(folder.size());
    const std::string tilesetName = name.substr(0, name.find_last_of('.')) + "-squares.png";
    tilesetPath = folder + tilesetName;
    LevelMap map;
    if (!BuildLevelMap(session.document().cart.rom, session.Level(), tilesetName, map, error)) return false;
    if (!DrawTileset(session.document().cart.rom, session.state(), int(map.tileCount), tileset)) {
        error = "the level's squares cannot be drawn";
        return false;
    }
    mapText = *format == MapFormat::Tmx ? WriteTmx(map) : WriteJson(map);
    return true;
}

bool ImportLevelFile(EditorSession& session, const std::string& path, bool force, std::string& error,
                     bool* needsForce) {
    if (needsForce) *needsForce = false;
    FileBytes bytes;
    if (!ReadWholeFile(path, bytes, error, kMaxMapFileBytes)) return false;
    LevelMap map;
    if (!ReadLevelMap(bytes, map, error)) {
        error = path + ": " + error;
        return false;
    }
    int level = session.Level();
    if (const MapProperty* named = Property(map.properties, "level");
        named && !named->isText && named->number >= 0 && named->number < layout::kLevelCount) {
        level = int(named->number);
    }
    return ImportLevelMap(session, level, map, force, error, needsForce);
}
