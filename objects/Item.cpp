#include "objects/Item.h"

#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "objects/ObjectList.h"
#include "widgets/WidgetSet.h"

namespace {

struct ItemFields {
    unsigned address;
    int x, y;
};

ItemFields ReadItem(const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, RecordWord(address), RecordByte(address + 2)};
}
}  // namespace

void Item::Draw(const std::string& widgetName, int index) {
    const ItemFields f = ReadItem(info, index);
    const int tile = info.sprites.first;
    patternTables.PlotTile(Sprites, tile, palette, widgetName, f.x, f.y - 8);
    patternTables.PlotTile(Sprites, tile + 1, palette, widgetName, f.x + 8, f.y - 8);
    patternTables.PlotTile(Sprites, tile + 2, palette, widgetName, f.x, f.y);
    patternTables.PlotTile(Sprites, tile + 3, palette, widgetName, f.x + 8, f.y);
}

bool Item::HitTest(int index, int px, int py, bool) {
    const ItemFields f = ReadItem(info, index);
    if (px < f.x || px > f.x + 16 || py < f.y - 8 || py > f.y + 8) return false;
    grabOffsetX = px - f.x;
    grabOffsetY = py - f.y;
    dragging = 1;
    return true;
}

void Item::Drag(int index) {
    const ItemFields f = ReadItem(info, index);
    int px, py;
    if (!DragPointer(*this, px, py)) return;
    const int maxX = LevelPixelWidth() - 8;  // the sprite may reach 8 pixels past the map
    int x = px - grabOffsetX;
    if (x < 0) x = 0;
    if (x > maxX) x = maxX;
    int y = py - grabOffsetY;
    if (y <= 7) y = 8;
    if (y + 8 > kMapPixelHeight) y = kMapPixelHeight - 8;
    WriteRecordWord(f.address, x);
    WriteRecordByte(f.address + 2, y);
}

void Item::DrawSelection(int index) {
    const ItemFields f = ReadItem(info, index);
    widgetSet.DrawDashedFrame(objectList.widgetName, MapRGB(0, 255, 0), f.x, f.y - 8, 16, 16);
}

std::string Item::Describe(int index) {
    const ItemFields f = ReadItem(info, index);
    return "x " + std::to_string(f.x) + ", y " + std::to_string(f.y);
}
