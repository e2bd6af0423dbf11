#!/bin/bash
# The generated sources are what their generators make, byte for byte: every generator
# under tools/ (but the host programs) writes into a scratch folder, compared with the tree.
# Args: demo-sim path (unused), artifacts dir (unused).
set -u
src="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0
same() {  # generated committed what
    cmp -s "$1" "$2" || { echo "FAIL: $3 differs from what its generator makes"; status=1; }
}
run() {  # what command...
    local what=$1
    shift
    "$@" || { echo "FAIL: the generator of $what failed"; status=1; }
}
run "the register bits" python3 "$src/tools/regmap/gen_bits.py" "$src/tools/regmap/stm32f407-registers.tsv" "$tmp/bits.h"
same "$tmp/bits.h" "$src/platform/include/stm32f4xx_bits.h" "stm32f4xx_bits.h"
run "the sine table" python3 "$src/tools/dsp/gen_sin_table.py" "$tmp/sin.c"
same "$tmp/sin.c" "$src/platform/src/arm_sin_table.c" "arm_sin_table.c"
run "the player tables" python3 "$src/tools/modplayer/gen_tables.py" "$tmp/tables.cpp"
same "$tmp/tables.cpp" "$src/src/synths/modplayer/modplayer_tables.cpp" "modplayer_tables.cpp"
run "the music" python3 "$src/tools/music/gen_music.py" "$tmp/music.mod" "$tmp/music.cpp"
same "$tmp/music.mod" "$src/data/music/mod/music.mod" "music.mod"
same "$tmp/music.cpp" "$src/data/music/mod/music.cpp" "music.cpp"
# The font generators run with the system's Python, where python3-pil lives.
run "the font strips" /usr/bin/python3 "$src/tools/fonts/gen_font_strips.py" --out "$tmp"
same "$tmp/font_xenon2.c" "$src/data/fonts/font_xenon2.c" "font_xenon2.c"
same "$tmp/font_blazingStar.c" "$src/data/fonts/font_blazingStar.c" "font_blazingStar.c"
run "the fixed font" /usr/bin/python3 "$src/tools/fonts/gen_font_vga8x16.py" \
    /usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz "$tmp"
same "$tmp/font_vga8x16.h" "$src/data/fonts/font_vga8x16.h" "font_vga8x16.h"
same "$tmp/font_vga8x16.cpp" "$src/data/fonts/font_vga8x16.cpp" "font_vga8x16.cpp"
run "the ball" python3 "$src/tools/images/gen_ball.py" "$tmp/ball.c"
same "$tmp/ball.c" "$src/data/images/img32x32_ball.c" "img32x32_ball.c"
run "the title and the badge" /usr/bin/python3 "$src/tools/images/gen_images.py" --out "$tmp"
same "$tmp/img280x200_title_bw.c" "$src/data/images/img280x200_title_bw.c" "img280x200_title_bw.c"
same "$tmp/img40x40_badge.c" "$src/data/images/img40x40_badge.c" "img40x40_badge.c"
[ $status -eq 0 ] && echo "generators: outputs reproduced"
exit $status
