#include "objects/ObjectList.h"

#include "level/LevelState.h"
#include "rom/Cartridge.h"
#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"

namespace {
// A run still going after the entry at this offset (the 35th) means a damaged cartridge.
constexpr int kLastEntryOffset = 100;
constexpr int kTableBank = layout::kHeaderBank;
constexpr char kTooManyObjects[] = "a level has too many objects";

struct Entry {
    int key, code, index;
};

Entry ReadEntry(const RomImage& rom, const LevelHeader& header, int offset) {
    const unsigned address = unsigned(header.objectEntry) + unsigned(offset);
    return {rom.ReadByte(kTableBank, address), rom.ReadByte(kTableBank, address + 1),
            rom.ReadByte(kTableBank, address + 2)};
}
}  // namespace

int ObjectList::ClickAt(Cartridge& cart, const LevelHeader& header, int x, int y) {
    // Without a usable cartridge there are no objects to press, and a walk over
    // unloaded data would only end in a report of a damaged cartridge.
    if (!cart.usable) return 0;
    const ObjectRecords records{cart.rom, header};
    // Where objects overlap, an end or edge under the pointer wins over a whole object, the
    // selected object's first: a range shrunk to its smallest size, lying under another object,
    // can still be stretched. Otherwise the first object in the table takes the press.
    int found = -1, foundRank = 0;
    Grab foundGrab;
    for (int offset = 0;; offset += 3) {
        const Entry entry = ReadEntry(cart.rom, header, offset);
        if (entry.key != header.levelKey) break;
        const Enemy* kind = KindForCode(entry.code);
        Grab hit;
        if (kind && kind->HitTest(records, entry.index, x, y, offset == selectedOffset, hit)) {
            const int rank = hit.grabbedPart == 0 ? 1 : offset == selectedOffset ? 3 : 2;
            if (rank > foundRank) {
                found = offset;
                foundRank = rank;
                foundGrab = hit;
            }
        }
        if (offset > kLastEntryOffset) {
            // An object already under the pointer takes the press, as before the walk went on.
            if (found >= 0) break;
            cart.ReportBadRom(kTooManyObjects);
            return 1;
        }
    }
    selectedOffset = found;
    if (found < 0) return 0;
    grab = foundGrab;
    return 1;
}

bool ObjectList::CheckRun(Cartridge& cart, const LevelHeader& header) const {
    for (int offset = 0; ReadEntry(cart.rom, header, offset).key == header.levelKey; offset += 3) {
        if (offset > kLastEntryOffset) {
            cart.ReportBadRom(kTooManyObjects);
            return false;
        }
    }
    return true;
}

std::string ObjectList::DescribeSelection(RomImage& rom, const LevelHeader& header) const {
    if (selectedOffset < 0) return {};
    const Entry entry = ReadEntry(rom, header, selectedOffset);
    const KindRow* row = KindRowForCode(entry.code);
    return row ? std::string(row->name) + ": " + row->kind->Describe(ObjectRecords{rom, header}, entry.index)
               : std::string();
}

void ObjectList::ApplyPointer(RomImage& rom, const LevelHeader& header, bool buttonDown, int px, int py) {
    // A grab ends with the button even when its object is no longer selected (another level shown).
    if (!buttonDown) grab.dragging = 0;
    if (selectedOffset < 0 || !grab.dragging) return;
    // The selected entry has a kind unless a drag has overwritten the table it lies in.
    const Entry entry = ReadEntry(rom, header, selectedOffset);
    if (const Enemy* kind = KindForCode(entry.code)) kind->Drag(ObjectRecords{rom, header}, entry.index, grab, px, py);
}

void ObjectList::Draw(Cartridge& cart, const LevelHeader& header, const ObjectCanvas& canvas) const {
    const ObjectRecords records{cart.rom, header};
    for (int offset = 0;; offset += 3) {
        const Entry entry = ReadEntry(cart.rom, header, offset);
        if (entry.key != header.levelKey) break;
        if (const Enemy* kind = KindForCode(entry.code)) kind->Draw(records, canvas, entry.index);
        if (offset > kLastEntryOffset) {
            cart.ReportBadRom(kTooManyObjects);
            return;
        }
    }
    if (selectedOffset >= 0) {
        const Entry entry = ReadEntry(cart.rom, header, selectedOffset);
        if (const Enemy* kind = KindForCode(entry.code)) kind->DrawSelection(records, canvas, entry.index);
    }
}
