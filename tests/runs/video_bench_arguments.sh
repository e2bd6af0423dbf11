#!/usr/bin/env bash
# video_bench reads its arguments strictly: anything but one number of seconds and
# --main-loop ends with a message and exit code 2.
set -u
sim="$(dirname "$1")/video_bench"
. "$(dirname "$0")/lib/expect_exit.sh"
for args in "x" "5x" "-1" "0" "1000" "1e400" "nan" "--bogus" "1 2"; do
    expect 2 "video_bench $args" $args
    [[ $out == "video_bench: "* ]] || { echo "FAIL: video_bench $args: no message: $out"; fail=1; }
done
expect 0 "a short run" 0.05 --main-loop
[[ $out == *"0.05 s simulated"* ]] || { echo "FAIL: the short run: $out"; fail=1; }
[ $fail = 0 ] && echo "video_bench arguments: all cases passed"
exit $fail
