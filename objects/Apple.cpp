/*
 * Sets apples up as object code 2, leaving behaviour to Item.
 */
#include "objects/Apple.h"

Apple::Apple() : Item(2, 1) {}
