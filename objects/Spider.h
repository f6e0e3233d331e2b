// Spiders (code 0): a 16x16 spider hanging from a thread that starts at the top of its range.
#pragma once

#include "objects/VerticalRange.h"

class Spider final : public VerticalRange {
public:
    Spider();
};
