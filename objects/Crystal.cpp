#include "objects/Crystal.h"

Crystal crystalKind;

Crystal::Crystal() : Item({0x908F, {19, 20, 21, 22}, 0}) {}
