#include "level/Editor.h"

#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

namespace {
constexpr uint32_t kBothScrollBars = 15;
constexpr int kFirstLevel = 0;
constexpr int kLastLevel = 49;
constexpr int kSkippedLevel = 16;  // never reached by the keys
}  // namespace

int LevelClick(int x, int y, int) {
    // Objects lie over the map, so they get the press first.
    if (int taken = objectList.ClickAt(x, y)) return taken;
    return levelState.SelectCellAt(x, y);
}

int SquaresListClick(int x, int y, int) { return squaresList.ClickSquare(x, y); }

int NextLevel(int level, int direction) {
    int n = level + (direction < 0 ? -1 : 1);
    if (n < kFirstLevel || n > kLastLevel) return -1;
    if (n == kSkippedLevel) n += (direction < 0 ? -1 : 1);
    return n;
}

void BuildWidgets() {
    romImage.AllocateBanks();
    patternTables.AllocateTables();
    widgetSet.CreateWidget("Level", kBothScrollBars, 380, 192, LevelClick);
    widgetSet.SetWidgetX("Level", 16);
    widgetSet.SetWidgetY("Level", 16);
    widgetSet.CreateWidget("SquaresList", kBothScrollBars, 338, 1, SquaresListClick);
    widgetSet.SetWidgetX("SquaresList", 16);
    widgetSet.SetWidgetY("SquaresList", 232);
    widgetSet.SetViewHeight("SquaresList", 200);
    levelState.SetWidgetName("Level");
    objectList.SetWidgetName("Level");
}

void DrawFrame() {
    // Each step may meet damaged data and report it, which stops the rest of the cycle.
    if (IsCartridgeUsable()) objectList.UpdateAndDraw();
    if (IsCartridgeUsable()) squaresList.DrawListCursor("SquaresList");
    if (IsCartridgeUsable()) levelState.DrawCellCursor();
    if (IsCartridgeUsable()) widgetSet.Compose();
}
