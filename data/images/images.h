// The embedded pictures: pixel bytes row by row, then one 0 byte.
#pragma once

// 280 x 200 grey levels for the black-and-white output: the title lettering and its reflection.
extern const char img280x200_title_bw[56001];
// 40 x 40, 0 transparent: the badge for the top-left corner.
extern const char img40x40_badge[1601];
// 32 x 32, background 0: a ball.
extern const char img32x32_ball[1025];
