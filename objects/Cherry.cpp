#include "objects/Cherry.h"

Cherry cherryKind;

Cherry::Cherry() : Item({0x8C33, {15, 16, 17, 18}, 1}) {}
