// Cherries: item objects (code 3) with their own table, tiles and sprite palette.
#pragma once

#include "objects/Item.h"

class Cherry final : public Item {
public:
    Cherry();
};
