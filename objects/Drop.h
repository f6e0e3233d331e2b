// Drops (code 5): an 8x8 drop falling from the top of a magenta range outline.
#pragma once

#include "objects/VerticalRange.h"

class Drop final : public VerticalRange {
public:
    Drop();
};
