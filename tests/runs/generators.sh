#!/bin/bash
# The generated sources are what their generators make, byte for byte.
# Args: demo-sim path (unused), artifacts dir (unused).
set -u
src="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 "$src/tools/modplayer/gen_tables.py" "$tmp/tables.cpp" || exit 1
cmp "$tmp/tables.cpp" "$src/src/synths/modplayer/modplayer_tables.cpp" || { echo "FAIL: player tables differ"; exit 1; }
python3 "$src/tools/music/gen_music.py" "$tmp/music.mod" "$tmp/music.cpp" || exit 1
cmp "$tmp/music.mod" "$src/data/music/mod/music.mod" || { echo "FAIL: music.mod differs"; exit 1; }
cmp "$tmp/music.cpp" "$src/data/music/mod/music.cpp" || { echo "FAIL: music.cpp differs"; exit 1; }
python3 "$src/tools/images/gen_ball.py" "$tmp/ball.c" && cmp "$tmp/ball.c" "$src/data/images/img32x32_ball.c" || { echo "FAIL: ball picture differs"; exit 1; }
echo "generators: outputs reproduced"
