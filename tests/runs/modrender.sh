#!/bin/bash
# modrender: errors for bad input, and the embedded module rendered to a WAV that sounds.
# Args: demo-sim path (modrender lies beside it), artifacts dir.
set -u
tool="$(dirname "$1")/modrender"
artifacts="$2"
src="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

expect_usage_error() {
    local what="$1"; shift
    "$tool" "$@" >"$tmp/out" 2>"$tmp/err"
    local rc=$?
    [ $rc -eq 2 ] || fail "$what: exit code $rc, expected 2"
    grep -q "modrender: " "$tmp/err" || fail "$what: no message"
    [ ! -e "$tmp/x.wav" ] || fail "$what: wrote an output file"
}

head -c 2000 /dev/zero >"$tmp/small.mod"
head -c $((1024 * 1024 + 1)) /dev/zero >"$tmp/big.mod"
: >"$tmp/empty.mod"
expect_usage_error "no arguments"
expect_usage_error "one file" "$tmp/small.mod"
expect_usage_error "three files" "$tmp/small.mod" "$tmp/x.wav" "$tmp/y.wav"
expect_usage_error "unknown option" --rate 8000 "$tmp/small.mod" "$tmp/x.wav"
expect_usage_error "seconds without value" "$tmp/small.mod" "$tmp/x.wav" --seconds
expect_usage_error "seconds not a number" --seconds abc "$tmp/small.mod" "$tmp/x.wav"
expect_usage_error "seconds zero" --seconds 0 "$tmp/small.mod" "$tmp/x.wav"
expect_usage_error "seconds too many" --seconds 5000 "$tmp/small.mod" "$tmp/x.wav"
expect_usage_error "empty file" "$tmp/empty.mod" "$tmp/x.wav"
expect_usage_error "too large" "$tmp/big.mod" "$tmp/x.wav"

# Errors name their reason.
says() {  # description, message part
    grep -qF -- "$2" "$tmp/err" || fail "$1: the message lacks '$2': $(cat "$tmp/err")"
}
expect_usage_error "zero frames" --seconds 0.00001 "$tmp/small.mod" "$tmp/x.wav"
says "zero frames" "--seconds 0.00001 is less than one frame of sound"
expect_usage_error "missing file" "$tmp/none.mod" "$tmp/x.wav"
says "missing file" "cannot read '$tmp/none.mod': No such file or directory"
expect_usage_error "directory" "$tmp" "$tmp/x.wav"
says "directory" "cannot read '$tmp': Is a directory"
expect_usage_error "output in a missing folder" "$tmp/small.mod" "$tmp/none/x.wav"
says "output in a missing folder" "cannot write '$tmp/none/x.wav': No such file or directory"
expect_usage_error "output is a folder" "$tmp/small.mod" "$tmp"
says "output is a folder" "cannot write '$tmp': Is a directory"
expect_usage_error "module from standard input" - "$tmp/x.wav"
"$tool" --help >"$tmp/out" 2>"$tmp/err" || fail "--help: exit code $?"
grep -q "^usage: modrender" "$tmp/out" || fail "--help prints no usage"
# A refused or failed run leaves an existing output as it was.
echo "keep me" >"$tmp/old.wav"
"$tool" "$tmp/none.mod" "$tmp/old.wav" 2>/dev/null
[ "$(cat "$tmp/old.wav")" = "keep me" ] || fail "a refused run changed the output file"
"$tool" --seconds 1 "$tmp/small.mod" /dev/full 2>"$tmp/err" && fail "writing to a full device succeeded"
says "full device" "cannot write '/dev/full': No space left on device"
# "-" is standard output, the header complete although a pipe cannot seek back.
"$tool" --seconds 0.5 "$tmp/small.mod" - | cat >"$tmp/piped.wav" || fail "render to standard output"
[ "$(stat -c %s "$tmp/piped.wav")" -eq $((44 + 17277 * 4)) ] || fail "piped render has $(stat -c %s "$tmp/piped.wav") bytes"
[ "$(od -An -t u4 -j 40 -N 4 "$tmp/piped.wav" | tr -d ' ')" = $((17277 * 4)) ] || fail "piped header's data size"
[ "$(od -An -t u4 -j 4 -N 4 "$tmp/piped.wav" | tr -d ' ')" = $((36 + 17277 * 4)) ] || fail "piped header's RIFF size"

# A module without notes renders silence of the asked length.
"$tool" --seconds 0.5 "$tmp/small.mod" "$tmp/x.wav" || fail "render of a silent module"
size=$(stat -c %s "$tmp/x.wav")
[ "$size" -eq $((44 + 17277 * 4)) ] || fail "silent render has $size bytes"
[ "$(sox "$tmp/x.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')" = "0.000000" ] || fail "silence is not silent"

# The embedded module, one loop and a little more: a WAV to listen to.
wav="$artifacts/music-modrender.wav"
"$tool" --seconds 125 "$src/data/music/mod/music.mod" "$wav" || fail "render of the embedded module"
rms=$(sox "$wav" -n stats 2>&1 | awk '/RMS lev dB/ {print $4}')
echo "embedded module: RMS $rms dB"
python3 - "$wav" <<'PY' || fail "the embedded module does not sound right"
import struct, sys
data = open(sys.argv[1], "rb").read()[44:]
v = struct.unpack("<%dh" % (len(data) // 2), data)
frames = len(v) // 2
clipped = sum(1 for x in v[::2] if abs(x) >= 32767)
# loudness per second: no second of the song is silent
rate = 34555
quiet = [s for s in range(frames // rate) if max(abs(x) for x in v[2 * s * rate:2 * (s + 1) * rate:2]) < 1000]
print("clipped frames %d of %d, quiet seconds %s" % (clipped, frames, quiet))
sys.exit(0 if clipped < frames // 1000 and not quiet else 1)
PY
awk -v r="$rms" 'BEGIN { exit !(r > -24 && r < -6) }' || fail "RMS level $rms dB"

echo "modrender: all checks passed"
