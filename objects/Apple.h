// Apples: item objects (code 2) with their own table, tiles and sprite palette.
#pragma once

#include "objects/Item.h"

class Apple final : public Item {
public:
    Apple();
};
