#!/usr/bin/env bash
# demo-sim's output files: a refused or interrupted run leaves existing files as they were
# (stills and --png frames included) and no temporary, a finished one replaces them whole;
# folders that cannot be used and failed writes end with a message; a named pipe gets the
# sound as it is made.
set -u
sim="$1"
. "$(dirname "$0")/lib/expect_exit.sh"
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
says() {  # description, message part
    [[ $out == *"$2"* ]] || { echo "FAIL: $1: the output lacks '$2':"; echo "$out"; fail=1; }
}
echo "keep me" >"$tmp/kept"
intact() {  # description, file
    cmp -s "$tmp/kept" "$2" || { echo "FAIL: $1: $2 was changed"; fail=1; }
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

# Interrupted runs. A script's background job starts with SIGINT ignored, which the runner
# keeps; env gives it back its default.
started() {  # the run's temporaries, "" while there are none
    find "$tmp" -name '.*.??????*' | head -1
}
wait_for() {  # description, command: polls up to two minutes for the command to succeed
    local what="$1" deadline=$((SECONDS + 120))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || { echo "FAIL: $what: gave up waiting for: $*"; fail=1; return 1; }
        sleep 0.02
    done
}
has_temporary() { [ -n "$(started)" ]; }
encoder_running() { pgrep -f -- "$tmp/.old.mp4" >/dev/null; }  # ffmpeg on the video's temporaries
encoder_gone() { ! encoder_running; }
interrupt() {  # signal, pid: sends it and sets $code to the exit code
    kill -s "$1" "$2"
    wait "$2"
    code=$?
}

# The file stays, the temporary goes; the exit code is the signal's.
for sig in INT TERM; do
    env --default-signal=INT "$sim" --seconds 9000000 --wav "$tmp/old.wav" >/dev/null 2>&1 &
    pid=$!
    wait_for "SIG$sig" has_temporary
    interrupt $sig $pid
    want=$((128 + $(kill -l $sig)))
    [ $code = $want ] || { echo "FAIL: SIG$sig: exit code $code, not $want"; fail=1; }
    intact "SIG$sig" "$tmp/old.wav"
done

# A signal ignored when the run starts (as under nohup) stays ignored: after SIGHUP the run
# goes on writing (more than a buffer a write in progress could still add), and the SIGINT
# after it ends the run.
(trap '' HUP && exec env --default-signal=INT "$sim" --seconds 9000000 --wav "$tmp/old.wav" >/dev/null 2>&1) &
pid=$!
wait_for "ignored SIGHUP" has_temporary
temporary=$(started)
kill -s HUP $pid
size=$(stat -c %s "$temporary")
ended_or_grew() {
    ! kill -0 $pid 2>/dev/null || [ "$(stat -c %s "$temporary" 2>/dev/null || echo 0)" -gt $((size + 65536)) ]
}
wait_for "ignored SIGHUP" ended_or_grew
kill -0 $pid 2>/dev/null || { echo "FAIL: an ignored SIGHUP ended the run"; fail=1; }
interrupt INT $pid
[ $code = 130 ] || { echo "FAIL: ignored SIGHUP: exit code $code, not 130 (SIGINT's)"; fail=1; }
intact "ignored SIGHUP" "$tmp/old.wav"

# Stills and --png frames made before the signal do not replace the old ones; the many
# stills' temporaries go as well.
mkdir -p "$tmp/frames"
for f in old.mp4 frames/frame_000000.png frames/frame_000001.png; do echo "keep me" >"$tmp/$f"; done
# Frame 10 made (under its temporary name or its own) comes after the still and frame 1.
tenth_frame_made() {
    [ -n "$(find "$tmp/frames" -name frame_000010.png)" ]
}
stills=()
for n in $(seq 100); do stills+=(--still "0.05:$tmp/new$n.png"); done
env --default-signal=INT "$sim" --seconds 9000000 --wav "$tmp/old.wav" --video "$tmp/old.mp4" \
    --still "0.05:$tmp/old.png" "${stills[@]}" --png "$tmp/frames" >/dev/null 2>&1 &
pid=$!
wait_for "stills and frames" tenth_frame_made
interrupt INT $pid
[ $code = 130 ] || { echo "FAIL: stills and frames: exit code $code, not 130"; fail=1; }
wait_for "stills and frames: ffmpeg ends" encoder_gone
for f in old.wav old.mp4 old.png frames/frame_000000.png frames/frame_000001.png; do
    intact "stills and frames" "$tmp/$f"
done
[ -z "$(find "$tmp" -name 'new*')" ] || { echo "FAIL: stills and frames: new stills were made"; fail=1; }
left=$(find "$tmp/frames" -name '.*')
[ -z "$left" ] || { echo "FAIL: stills and frames: a temporary was left: $left"; fail=1; }

# A video run stopped at once: ffmpeg, which writes the pictures' temporary by name, is
# stopped with the run, before the temporaries go, so none comes back.
for try in 1 2 3; do
    env --default-signal=INT "$sim" --seconds 9000000 --video "$tmp/old.mp4" >/dev/null 2>&1 &
    pid=$!
    wait_for "early stop of a video run" encoder_running
    interrupt INT $pid
    [ $code = 130 ] || { echo "FAIL: early stop of a video run: exit code $code, not 130"; fail=1; }
    encoder_gone || { echo "FAIL: early stop of a video run $try: ffmpeg runs on"; fail=1; }
    wait_for "early stop of a video run: ffmpeg ends" encoder_gone
    intact "early stop of a video run $try" "$tmp/old.mp4"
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
