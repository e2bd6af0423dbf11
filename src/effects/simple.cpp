// Frame-buffer primitives and the colour dimming table.
#include "effects/simple.h"

// Hand-set levels, not a formula: row 4 maps 4, 5 and 6 all to 3.
const uint8_t colorDim[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1},
    {0, 0, 1, 1, 1, 1, 2, 2},
    {0, 0, 1, 1, 2, 2, 3, 3},
    {0, 1, 1, 2, 3, 3, 3, 4},
    {0, 1, 2, 2, 3, 3, 4, 5},
    {0, 1, 2, 3, 4, 4, 5, 6},
    {0, 1, 2, 3, 4, 5, 6, 7},
};
