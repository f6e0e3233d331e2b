/*
 * Sets cherries up as object code 3, leaving behaviour to Item.
 */
#include "objects/Cherry.h"

Cherry::Cherry() : Item(3, 1) {}
