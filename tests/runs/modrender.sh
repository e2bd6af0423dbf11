#!/bin/bash
# modrender: errors for bad input, interrupted runs, and the embedded module rendered to a
# WAV that sounds.
# Args: demo-sim path (modrender lies beside it), artifacts dir.
set -u
tool="$(dirname "$1")/modrender"
artifacts="$2"
src="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

head -c 2000 /dev/zero >"$tmp/small.mod"
head -c $((1024 * 1024 + 1)) /dev/zero >"$tmp/big.mod"
: >"$tmp/empty.mod"
echo "keep me" >"$tmp/old.wav"
cp "$tmp/small.mod" "$tmp/song.mod"
mkdir "$tmp/folder"
ln -s "$tmp" "$tmp/folder/up"
ln -s song.mod "$tmp/song-link.wav"
ln "$tmp/song.mod" "$tmp/song-hard.wav"
cp "$tmp/old.wav" "$tmp/old.wav.kept"
cp "$tmp/song.mod" "$tmp/song.mod.kept"

# Bad input: the exit code, a word of the message (with control bytes shown escaped, none
# raw), the module and an existing output unchanged, no output made and no temporary left.
says() {  # description, message part
    grep -qF -- "$2" "$tmp/err" || fail "$1: the message lacks '$2': $(cat "$tmp/err")"
}
while IFS='|' read -r what code word args; do
    eval "set -- $args"
    "$tool" "$@" >"$tmp/out" 2>"$tmp/err"
    rc=$?
    [ $rc -eq "$code" ] || fail "$what: exit code $rc, expected $code: $(cat "$tmp/err")"
    grep -q "^modrender: " "$tmp/err" || fail "$what: no message"
    says "$what" "$word"
    ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$tmp/err" || fail "$what: a raw control byte in the message"
    cmp -s "$tmp/old.wav" "$tmp/old.wav.kept" || fail "$what: the existing output was changed"
    cmp -s "$tmp/song.mod" "$tmp/song.mod.kept" || fail "$what: the module was changed"
    [ ! -e "$tmp/x.wav" ] || fail "$what: wrote an output file"
    left=$(find "$tmp" -name '.*')
    [ -z "$left" ] || fail "$what: a temporary was left: $left"
done <<CASES
no arguments|2|expected a module file and an output file|
one file|2|expected a module file and an output file|$tmp/small.mod
three files|2|expected a module file and an output file|$tmp/small.mod $tmp/x.wav $tmp/y.wav
unknown option|2|unknown option --rate|--rate 8000 $tmp/small.mod $tmp/x.wav
seconds without value|2|--seconds needs a value|$tmp/small.mod $tmp/x.wav --seconds
seconds not a number|2|--seconds takes a number above 0|--seconds abc $tmp/small.mod $tmp/x.wav
seconds zero|2|--seconds takes a number above 0|--seconds 0 $tmp/small.mod $tmp/x.wav
seconds too many|2|at most 3600|--seconds 5000 $tmp/small.mod $tmp/x.wav
zero frames|2|--seconds 0.00001 is less than one frame of sound|--seconds 0.00001 $tmp/small.mod $tmp/x.wav
empty file|2|'$tmp/empty.mod' is empty|$tmp/empty.mod $tmp/x.wav
too large|2|is larger than 1048576 bytes|$tmp/big.mod $tmp/x.wav
missing file|2|cannot read '$tmp/none.mod': No such file or directory|$tmp/none.mod $tmp/x.wav
missing file over an output|2|cannot read '$tmp/none.mod'|$tmp/none.mod $tmp/old.wav
directory|2|cannot read '$tmp': Is a directory|$tmp $tmp/x.wav
output in a missing folder|2|cannot write '$tmp/none/x.wav': No such file or directory|$tmp/small.mod $tmp/none/x.wav
output is a folder|2|cannot write '$tmp': Is a directory|$tmp/small.mod $tmp
module from standard input|2|not from standard input|- $tmp/x.wav
output is the module|2|names the same file as the module|$tmp/song.mod $tmp/song.mod
output a link to the module|2|names the same file|$tmp/song.mod $tmp/song-link.wav
output a hard link of the module|2|names the same file|$tmp/song.mod $tmp/song-hard.wav
output the module through a folder link|2|names the same file|$tmp/song.mod $tmp/folder/up/song.mod
control bytes in an option|2|unknown option --\x1b]0;x\x07|\$'--\x1b]0;x\x07' $tmp/small.mod $tmp/x.wav
control bytes in a file name|2|cannot read '$tmp/\x1b[31m.mod'|\$'$tmp/\x1b[31m.mod' $tmp/x.wav
CASES
"$tool" --help >"$tmp/out" 2>"$tmp/err" || fail "--help: exit code $?"
grep -q "^usage: modrender" "$tmp/out" || fail "--help prints no usage"
"$tool" --seconds 1 "$tmp/small.mod" /dev/full 2>"$tmp/err" && fail "writing to a full device succeeded"
says "full device" "cannot write '/dev/full': No space left on device"

# An interrupted run leaves an existing output as it was and no temporary; a signal ignored
# when it starts (as under nohup) stays ignored. (A script's background job starts with
# SIGINT ignored: env gives it back its default.)
temporary() { find "$tmp" -name '.old.wav.*' | head -1; }
wait_for() {  # description, command: polls up to two minutes for the command to succeed
    local what="$1" deadline=$((SECONDS + 120))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "$what: gave up waiting for: $*"
        sleep 0.02
    done
}
has_temporary() { [ -n "$(temporary)" ]; }
interrupted() {  # description, pid: after SIGINT, the exit code and the files
    kill -s INT "$2"
    wait "$2"
    local rc=$?
    [ $rc -eq 130 ] || fail "$1: exit code $rc, not 130 (SIGINT's)"
    cmp -s "$tmp/old.wav" "$tmp/old.wav.kept" || fail "$1: the existing output was changed"
    [ -z "$(find "$tmp" -name '.*')" ] || fail "$1: a temporary was left: $(find "$tmp" -name '.*')"
}
env --default-signal=INT "$tool" --seconds 3600 "$src/data/music/mod/music.mod" "$tmp/old.wav" &
pid=$!
wait_for "SIGINT" has_temporary
interrupted "SIGINT" $pid
(trap '' HUP && exec env --default-signal=INT "$tool" --seconds 3600 "$src/data/music/mod/music.mod" "$tmp/old.wav") &
pid=$!
wait_for "ignored SIGHUP" has_temporary
file=$(temporary)
kill -s HUP $pid
# It goes on writing, more than a write in progress could still add.
size=$(stat -c %s "$file")
ended_or_grew() { ! kill -0 $pid 2>/dev/null || [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" -gt $((size + 65536)) ]; }
wait_for "ignored SIGHUP" ended_or_grew
kill -0 $pid 2>/dev/null || fail "an ignored SIGHUP ended the run"
interrupted "ignored SIGHUP" $pid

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
