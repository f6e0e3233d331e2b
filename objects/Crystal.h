// Crystals: item objects (code 12) with their own table, tiles and sprite palette.
#pragma once

#include "objects/Item.h"

class Crystal final : public Item {
public:
    Crystal();
};
