#!/usr/bin/env bash
# demo-sim's picture and timing options: bad values are refused with exit code 2.
set -u
sim="$1"
artifacts="$2"
. "$(dirname "$0")/lib/expect_exit.sh"
expect 2 "stride without --png" --png-stride 2
expect 2 "stride zero" --png "$artifacts/run_png" --png-stride 0
expect 2 "stride not a number" --png "$artifacts/run_png" --png-stride x
expect 2 "stride a fraction" --png "$artifacts/run_png" --png-stride 1.5
expect 2 "png without a directory" --png
expect 2 "directory that cannot be made" --png /proc/no-such-dir/pictures --frames 1
expect 2 "still without a file" --seconds 1 --still 0.5
expect 2 "still at no time" --seconds 1 --still ":$artifacts/x.png"
expect 2 "still past the end" --seconds 1 --still "1:$artifacts/x.png"
expect 2 "still negative" --seconds 1 --still "-0.5:$artifacts/x.png"
expect 2 "still into a missing folder" --seconds 1 --still "0.5:/nonexistent-folder/x.png"
expect 2 "still into a folder" --seconds 1 --still "0.5:$artifacts"
expect 2 "the same still twice" --seconds 1 --still "0.2:$artifacts/x.png" --still "0.5:$artifacts/./x.png"
expect 2 "a still over the WAV" --seconds 1 --wav "$artifacts/x.wav" --still "0.5:$artifacts/x.wav"
expect 2 "video without a file" --video
expect 2 "video given twice" --seconds 1 --video "$artifacts/a.mp4" --video "$artifacts/b.mp4"
expect 2 "video into a folder" --seconds 1 --video "$artifacts"
expect 2 "video into a device" --seconds 1 --video /dev/null
expect 2 "video into a missing folder" --seconds 1 --video /nonexistent-folder/x.mp4
out=$(PATH=/nonexistent "$sim" --seconds 1 --video "$artifacts/x.mp4" 2>&1)
[[ $? = 2 && $out == *"--video needs ffmpeg"* ]] || { echo "FAIL: --video without ffmpeg: $out"; fail=1; }
out=$("$sim" --frames 2 --timing 2>&1) || { echo "FAIL: timing run: $out"; fail=1; }
echo "$out" | grep -q "^demo-sim: timing: " || { echo "FAIL: no timing line: $out"; fail=1; }
rm -rf "$artifacts/run_png"
out=$("$sim" --frames 2 --png "$artifacts/run_png" --png-stride 3 2>&1) || { echo "FAIL: png run: $out"; fail=1; }
[ -d "$artifacts/run_png" ] || { echo "FAIL: the picture directory was not made"; fail=1; }
echo "$out" | grep -q "pictures written to $artifacts/run_png" || { echo "FAIL: no picture count: $out"; fail=1; }

# Stills: 640 x 480 (4:3); one that no complete frame follows is reported, exit code 1.
still="$artifacts/run_still.png"
rm -f "$still"
out=$("$sim" --seconds 0.5 --still "0.3:$still" 2>&1) || { echo "FAIL: still run: $out"; fail=1; }
echo "$out" | grep -q "wrote the picture at 0.300 s to $still" || { echo "FAIL: no still report: $out"; fail=1; }
[ "$(od -An -t x1 -j 16 -N 8 "$still" 2>/dev/null | tr -d ' ')" = 00000280000001e0 ] ||
    { echo "FAIL: the still is not 640 x 480"; fail=1; }
expect 1 "a still at the end of the run" --frames 20 --still "0.336:$artifacts/run_late.png"
[[ $out == *"no picture at 0.336 s for $artifacts/run_late.png"* ]] || { echo "FAIL: late still: $out"; fail=1; }
[ ! -e "$artifacts/run_late.png" ] || { echo "FAIL: a late still was written"; fail=1; }

# A short video: the monitor's frame rate as an exact fraction, 4:3, one video frame per
# frame period of the run (black before the signal starts).
if command -v ffprobe >/dev/null; then
    video="$artifacts/run_video.mp4"
    rm -f "$video"
    out=$("$sim" --frames 30 --video "$video" 2>&1) || { echo "FAIL: video run: $out"; fail=1; }
    echo "$out" | grep -q "wrote 30 frames of video to $video" || { echo "FAIL: no video report: $out"; fail=1; }
    probe=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate,nb_frames \
                -of default=noprint_wrappers=1 "$video" 2>&1)
    for want in width=960 height=720 nb_frames=30; do
        [[ $probe == *"$want"* ]] || { echo "FAIL: the video lacks $want: $probe"; fail=1; }
    done
    # ffmpeg keeps the rate as a fraction with terms below about a million.
    rate=$(echo "$probe" | sed -n 's/^r_frame_rate=//p')
    awk -v r="$rate" 'BEGIN { split(r, f, "/"); want = 168e6 / (530 * 5338);
                              exit !(f[2] > 0 && (f[1] / f[2] - want) ^ 2 < 1e-14) }' ||
        { echo "FAIL: video frame rate $rate, not 168e6 / (530 x 5338)"; fail=1; }
    sound=$(echo "$out" | sed -n 's/.*the speaker got \([0-9]*\) frames of sound.*/\1/p')
    streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$video" | sort | tr '\n' ' ')
    if [ "${sound:-0}" -gt 0 ]; then want="audio video "; else want="video "; fi
    [ "$streams" = "$want" ] || { echo "FAIL: streams '$streams' with $sound frames of sound"; fail=1; }
fi
[ $fail = 0 ] && echo "demo-sim video options: all cases passed"
exit $fail
