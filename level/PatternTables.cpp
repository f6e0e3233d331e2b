#include "level/PatternTables.h"
// STUB
PatternTables patternTables;
void PatternTables::AllocateTables() { background.resize(256); sprites.resize(256); palette.resize(32); }
void PatternTables::LoadTiles(int, unsigned, int, int) {}
void PatternTables::SetPaletteEntry(int, int) {}
void PatternTables::PlotTile(int, int, int, const std::string&, int, int) {}
Uint32 NesColor(int) { return 0; }
