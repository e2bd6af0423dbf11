// The two proportional font strips: width x height pixel bytes, row 0 marking the first column
// of every glyph with 255, and a final 0 byte.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 663 x 23: large many-coloured capitals and digits, codes 33 .. 96.
extern const char font_xenon2[663 * 23 + 1];
// 505 x 17: 8-pixel-wide capitals, digits and punctuation, codes 33 .. 95.
extern const char font_blazingStar[505 * 17 + 1];

#ifdef __cplusplus
}
#endif
