#include "objects/ObjectList.h"

#include "level/LevelState.h"
#include "objects/Enemy.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"

ObjectList objectList;

namespace {
// A run still going after the entry at this offset (the 35th) means a damaged cartridge.
constexpr int kLastEntryOffset = 100;

struct Entry {
    int key, code, index;
};

Entry ReadEntry(int offset) {
    const unsigned address = unsigned(levelState.Header().objectEntry) + unsigned(offset);
    return {romImage.ReadByte(address), romImage.ReadByte(address + 1), romImage.ReadByte(address + 2)};
}

bool InRun(const Entry& entry) { return entry.key == levelState.Header().levelKey; }
}  // namespace

void ObjectList::SetWidgetName(const std::string& name) { widgetName = name; }

void ObjectList::ClearSelection() { selectedOffset = -1; }

int ObjectList::ClickAt(int x, int y) {
    // Without a usable cartridge there are no objects to press, and a walk over
    // unloaded data would only end in a report of a damaged cartridge.
    if (!IsCartridgeUsable()) return 0;
    romImage.SelectBank(1);
    for (int offset = 0;; offset += 3) {
        const Entry entry = ReadEntry(offset);
        if (!InRun(entry)) {
            selectedOffset = -1;
            return 0;
        }
        Enemy* kind = KindForCode(entry.code);
        if (kind && kind->HitTest(entry.index, x, y, offset == selectedOffset)) {
            selectedOffset = offset;
            return 1;
        }
        if (offset > kLastEntryOffset) {
            ReportBadRom();
            return 1;
        }
    }
}

std::string ObjectList::DescribeSelection() {
    if (selectedOffset < 0) return {};
    const int bank = romImage.CurrentBank();
    romImage.SelectBank(1);
    const Entry entry = ReadEntry(selectedOffset);
    const KindRow* row = KindRowForCode(entry.code);
    std::string text = row ? std::string(row->name) + ": " + row->kind->Describe(entry.index) : std::string();
    romImage.SelectBank(bank);
    return text;
}

void ObjectList::UpdateAndDraw() {
    romImage.SelectBank(1);
    if (selectedOffset >= 0) {
        // The selected entry has a kind unless a drag has overwritten the table it lies in.
        const Entry entry = ReadEntry(selectedOffset);
        if (Enemy* kind = KindForCode(entry.code)) kind->Drag(entry.index);
    }
    for (int offset = 0;; offset += 3) {
        const Entry entry = ReadEntry(offset);
        if (!InRun(entry)) break;
        if (Enemy* kind = KindForCode(entry.code)) kind->Draw(widgetName, entry.index);
        if (offset > kLastEntryOffset) {
            ReportBadRom();
            return;
        }
    }
    if (selectedOffset >= 0) {
        const Entry entry = ReadEntry(selectedOffset);
        if (Enemy* kind = KindForCode(entry.code)) kind->DrawSelection(entry.index);
    }
}
