#include "objects/Item.h"

#include "level/LevelState.h"

namespace {

struct ItemFields {
    unsigned address;
    int x, y;
};

ItemFields ReadItem(const ObjectRecords& records, const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, records.Word(address), records.Byte(address + 2)};
}
}  // namespace

void Item::Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    const ItemFields f = ReadItem(records, info, index);
    const int tile = info.sprites.first;
    canvas.SpriteTile(tile, palette, f.x, f.y - 8);
    canvas.SpriteTile(tile + 1, palette, f.x + 8, f.y - 8);
    canvas.SpriteTile(tile + 2, palette, f.x, f.y);
    canvas.SpriteTile(tile + 3, palette, f.x + 8, f.y);
}

bool Item::HitTest(const ObjectRecords& records, int index, int px, int py, bool, Grab& grab) const {
    const ItemFields f = ReadItem(records, info, index);
    if (px < f.x || px > f.x + 16 || py < f.y - 8 || py > f.y + 8) return false;
    grab.grabOffsetX = px - f.x;
    grab.grabOffsetY = py - f.y;
    grab.dragging = 1;
    return true;
}

void Item::Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const {
    const ItemFields f = ReadItem(records, info, index);
    const int maxX = records.LevelPixelWidth() - 8;  // the sprite may reach 8 pixels past the map
    int x = px - grab.grabOffsetX;
    if (x < 0) x = 0;
    if (x > maxX) x = maxX;
    int y = py - grab.grabOffsetY;
    if (y <= 7) y = 8;
    if (y + 8 > kMapPixelHeight) y = kMapPixelHeight - 8;
    records.WriteWord(f.address, x);
    records.WriteByte(f.address + 2, y);
}

void Item::DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    const ItemFields f = ReadItem(records, info, index);
    canvas.DashedFrame(Rgb{0, 255, 0}, f.x, f.y - 8, 16, 16);
}

std::string Item::Describe(const ObjectRecords& records, int index) const {
    const ItemFields f = ReadItem(records, info, index);
    return "x " + std::to_string(f.x) + ", y " + std::to_string(f.y);
}
