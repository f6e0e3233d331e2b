#include "objects/Apple.h"

Apple appleKind;

Apple::Apple() : Item({0x8BBB, {11, 12, 13, 14}, 1}) {}
