/*
 * Assigns newly built objects over the global state holders and zeroes the drag fields of each
 * enemy kind in place.
 */
#include "level/EditorReset.h"

#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/Enemy.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

void ResetEditorState() {
    widgetSet = WidgetSet{};
    romImage = RomImage{};
    patternTables = PatternTables{};
    levelState = LevelState{};
    squaresList = SquaresList(10);
    objectList = ObjectList{};
    // Tries every one-byte code; those without a kind give null and are skipped.
    for (int code = 0; code < 256; ++code) {
        if (Enemy* kind = KindForCode(code)) {
            kind->grabOffsetX = kind->grabOffsetY = kind->dragging = kind->grabbedPart = 0;
        }
    }
    pointerState = PointerState{};
    cartridgeUsable = false;
}
