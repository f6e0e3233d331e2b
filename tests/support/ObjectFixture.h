// A level for object tests: a run of entries written straight into bank 1 past every parameter
// table, a 12-square map widget, and the pointer and press helpers the redraw cycle would use.
#pragma once

#include <vector>

#include "level/LevelState.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "widgets/WidgetSet.h"

class ObjectTest : public CoreTest {
protected:
    static constexpr unsigned kRun = 0x9A00;  // past every parameter table
    static constexpr int kKey = 7;
    static constexpr int kWidth = 12;         // W = 384, H = 192

    void SetUp() override {
        CoreTest::SetUp();
        entries_ = 0;
        levelState.header.width = kWidth;
        levelState.header.height = 6;
        levelState.header.objectEntry = kRun;
        levelState.header.levelKey = kKey;
        widgetSet.ResizeContent("Level", kWidth * 32, 192);
        // The whole map in view: drawing is kept only in the view, and the tests read all of it.
        widgetSet.SetViewWidth("Level", kWidth * 32);
        MarkCartridgeUsable();
    }

    static uint8_t& Byte(unsigned address) { return romImage.banks[1][address - 0x8000]; }

    // Appends an entry to the level's run.
    void AddEntry(uint8_t code, uint8_t index, uint8_t key = kKey) {
        const unsigned entry = kRun + 3 * entries_++;
        Byte(entry) = key;
        Byte(entry + 1) = code;
        Byte(entry + 2) = index;
    }
    // Writes `record` at `address`, byte by byte.
    static void WriteRecord(unsigned address, const std::vector<uint8_t>& record) {
        for (size_t i = 0; i < record.size(); ++i) Byte(address + unsigned(i)) = record[i];
    }

    // Puts the pointer over level pixel (x, y) of the map widget.
    static void PointAt(int x, int y) {
        const Widget* level = widgetSet.Find("Level");
        pointerState.x = x + level->x - level->scrollX;
        pointerState.y = y + level->y - level->scrollY;
    }
    // A left press at level pixel (x, y), as the panel hands it to the object list.
    static int Press(int x, int y) {
        pointerState.buttonDown = 1;
        PointAt(x, y);
        return objectList.ClickAt(x, y);
    }

    static SDL_Surface* Display() {
        Widget* level = widgetSet.Find("Level");
        level->SyncWindow();
        return level->displaySurface.get();
    }
    static uint32_t Pixel(int x, int y) { return DisplayRGBAt(*widgetSet.Find("Level"), x, y); }
    static uint32_t RGB(Uint32 pixel) {
        Uint8 r, g, b;
        SDL_GetRGB(pixel, screenSurface->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }

    int entries_ = 0;
};
