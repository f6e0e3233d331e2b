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
        LevelHeader& header = St().level.header;
        header.width = kWidth;
        header.height = 6;
        header.objectEntry = kRun;
        header.levelKey = kKey;
        Widgets().ResizeContent("Level", kWidth * 32, 192);
        // The whole map in view: drawing is kept only in the view, and the tests read all of it.
        Widgets().SetViewWidth("Level", kWidth * 32);
        Doc().cart.usable = true;
    }

    uint8_t& Byte(unsigned address) { return Rom().banks[1][address - 0x8000]; }

    // Appends an entry to the level's run.
    void AddEntry(uint8_t code, uint8_t index, uint8_t key = kKey) {
        const unsigned entry = kRun + 3 * entries_++;
        Byte(entry) = key;
        Byte(entry + 1) = code;
        Byte(entry + 2) = index;
    }
    // Writes `record` at `address`, byte by byte.
    void WriteRecord(unsigned address, const std::vector<uint8_t>& record) {
        for (size_t i = 0; i < record.size(); ++i) Byte(address + unsigned(i)) = record[i];
    }

    ObjectList& Objects() { return St().objects; }
    ObjectRecords Records() { return ObjectRecords{Rom(), St().level.header}; }

    // Puts the pointer over level pixel (x, y) of the map widget.
    void PointAt(int x, int y) {
        const Widget* level = Widgets().Find("Level");
        St().pointer.x = x + level->x - level->scrollX;
        St().pointer.y = y + level->y - level->scrollY;
    }
    // A left press at level pixel (x, y), as the map widget hands it to the object list.
    int Press(int x, int y) {
        St().pointer.buttonDown = 1;
        PointAt(x, y);
        return Objects().ClickAt(Doc().cart, St().level.header, x, y);
    }
    // The redraw cycle's object steps: the pointer applied to a drag, then the objects drawn.
    void UpdateAndDraw() {
        int px, py;
        Widgets().GetPointerInWidget("Level", St().pointer, px, py);
        Objects().ApplyPointer(Rom(), St().level.header, St().pointer.buttonDown != 0, px, py);
        if (Doc().cart.usable) S().DrawObjects();
    }

    SDL_Surface* Display() {
        Widget* level = Widgets().Find("Level");
        level->SyncWindow();
        return level->displaySurface.get();
    }
    uint32_t Pixel(int x, int y) { return DisplayRGBAt(*Widgets().Find("Level"), x, y); }
    static uint32_t RGB(Uint32 pixel) {
        // The screen format: bytes red, green, blue.
        return (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
    }

    int entries_ = 0;
};
