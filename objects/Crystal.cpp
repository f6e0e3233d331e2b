/*
 * Sets crystals up as object code 12, leaving behaviour to Item.
 */
#include "objects/Crystal.h"

Crystal::Crystal() : Item(12, 0) {}
