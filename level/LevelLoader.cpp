#include "level/LevelLoader.h"
// STUB
void LoadLevel(LevelState& s, int n) { s.level = n; }
std::string NameByteText(int) { return {}; }
