#include "objects/Apple.h"

Apple appleKind;

Apple::Apple() : Item(2, 1) {}
