#include "objects/Cherry.h"

Cherry cherryKind;

Cherry::Cherry() : Item(3, 1) {}
