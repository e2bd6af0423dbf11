#!/usr/bin/env bash
# demo-sim's output files: a refused or interrupted run leaves existing files as they were,
# a finished one replaces them whole; folders that cannot be used and failed writes end
# with a message; a named pipe gets the sound as it is made.
set -u
sim="$1"
. "$(dirname "$0")/lib/expect_exit.sh"
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
says() {  # description, message part
    [[ $out == *"$2"* ]] || { echo "FAIL: $1: the output lacks '$2':"; echo "$out"; fail=1; }
}
intact() {  # description, file
    [ "$(cat "$2")" = "keep me" ] || { echo "FAIL: $1: $2 was changed"; fail=1; }
    local left
    left=$(find "$tmp" -maxdepth 1 -name '.*.??????*' | head -1)
    [ -z "$left" ] || { echo "FAIL: $1: a temporary file was left: $left"; fail=1; }
}

# Arguments refused after the file names were read: nothing is written.
echo "keep me" >"$tmp/old.wav"
echo "keep me" >"$tmp/old.png"
while IFS='|' read -r what args; do
    eval "set -- $args"
    expect 2 "$what" --wav "$tmp/old.wav" --still "0.01:$tmp/old.png" "$@"
    intact "$what" "$tmp/old.wav"
    intact "$what" "$tmp/old.png"
done <<'CASES'
keys past the end|--seconds 1 --keys 3:a
overlapping keys|--seconds 1 --keys 0.1:abc --keys 0.12:x
stride without --png|--seconds 1 --png-stride 2
press past the end|--seconds 1 --button-at 2
unknown option last|--seconds 1 --bogus
missing value last|--seconds 1 --frames
CASES

# An interrupted run: the file stays, the temporary goes.
for sig in INT TERM; do
    "$sim" --seconds 9000000 --wav "$tmp/old.wav" >/dev/null 2>&1 &
    pid=$!
    sleep 2
    kill -s $sig $pid
    wait $pid
    code=$?
    [ $code -gt 128 ] || { echo "FAIL: SIG$sig: exit code $code, not ended by the signal"; fail=1; }
    intact "SIG$sig" "$tmp/old.wav"
done

# A finished run replaces the file, keeping its mode.
chmod 640 "$tmp/old.wav"
out=$("$sim" --frames 2 --wav "$tmp/old.wav" 2>&1) || { echo "FAIL: run with --wav: $out"; fail=1; }
[ "$(head -c 4 "$tmp/old.wav")" = "RIFF" ] || { echo "FAIL: old.wav was not replaced"; fail=1; }
[ "$(stat -c %a "$tmp/old.wav")" = 640 ] || { echo "FAIL: old.wav lost its mode"; fail=1; }
echo "keep me" >"$tmp/old.wav"
intact "finished run" "$tmp/old.png"

# A device that cannot take the data: a message and exit code 1.
expect 1 "a full device" --frames 2 --wav /dev/full
says "a full device" "cannot write '/dev/full': No space left on device"

# Folders for --png that cannot be used.
long=$(printf 'a%.0s' {1..300})
ln -s loop "$tmp/loop"
: >"$tmp/file"
while IFS='|' read -r what dir message; do
    expect 2 "$what" --frames 1 --png "$dir"
    says "$what" "$message"
done <<CASES
name too long|$tmp/$long|File name too long
name too long below|$tmp/$long/pictures|File name too long
symbolic link loop|$tmp/loop|Too many levels of symbolic links
inside a link loop|$tmp/loop/pictures|Too many levels of symbolic links
a file|$tmp/file|Not a directory
inside a file|$tmp/file/pictures|Not a directory
CASES
# A folder it may not enter (as an unprivileged user where the test runs as root).
mkdir -p "$tmp/locked/inner"
chmod 755 "$tmp"
chmod 000 "$tmp/locked"
as_user=()
if [ "$(id -u)" = 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
for dir in "$tmp/locked/pictures" "$tmp/locked/inner"; do
    out=$("${as_user[@]}" "$sim" --frames 1 --png "$dir" 2>&1)
    code=$?
    [ $code = 2 ] || { echo "FAIL: locked folder $dir: exit $code, wanted 2"; echo "$out"; fail=1; }
    says "locked folder $dir" "Permission denied"
done
chmod 700 "$tmp/locked" "$tmp"

# A named pipe: opened once, its reader gets the whole file.
mkfifo "$tmp/pipe.wav"
timeout 60 cat "$tmp/pipe.wav" >"$tmp/heard.wav" &
reader=$!
out=$(timeout 60 "$sim" --frames 20 --wav "$tmp/pipe.wav" 2>&1)
code=$?
wait $reader
[ $code = 0 ] || { echo "FAIL: the run into a named pipe: exit $code"; echo "$out"; fail=1; }
frames=$(echo "$out" | sed -n 's/.*wrote \([0-9]*\) frames of sound to .*/\1/p')
[ "$(head -c 4 "$tmp/heard.wav")" = "RIFF" ] || { echo "FAIL: the pipe's reader got no WAV header"; fail=1; }
[ "$(stat -c %s "$tmp/heard.wav")" = $((44 + 4 * ${frames:-0})) ] ||
    { echo "FAIL: the pipe's reader got $(stat -c %s "$tmp/heard.wav") bytes for ${frames:-no} frames"; fail=1; }
[ -p "$tmp/pipe.wav" ] || { echo "FAIL: the named pipe was replaced"; fail=1; }

[ $fail = 0 ] && echo "demo-sim output files: all cases passed"
exit $fail
