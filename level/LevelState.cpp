#include "level/LevelState.h"
// STUB
LevelState levelState;
SquaresList squaresList(10);
void LevelState::SetWidgetName(const char* n) { widgetName = n; }
const LevelHeader& LevelState::Header() const { return header; }
void LevelState::DrawSquare(const std::string&, int, int, int) {}
void LevelState::DrawMap(const std::string&, int, int) {}
int LevelState::SelectCellAt(int, int) { return 0; }
void LevelState::DrawCellCursor() {}
void LevelState::PutSquare(uint8_t) {}
int SquaresList::MaxSquareIndex(int) { return 1; }
void SquaresList::DrawList(const std::string&) {}
void SquaresList::SetSelected(int s) { selected = uint8_t(s); }
void SquaresList::DrawListCursor(const std::string&) {}
int SquaresList::ClickSquare(int, int) { return 0; }
