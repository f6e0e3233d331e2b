#include "objects/Crystal.h"

Crystal crystalKind;

Crystal::Crystal() : Item(12, 0) {}
