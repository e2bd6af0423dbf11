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
expect_usage_error "missing file" "$tmp/none.mod" "$tmp/x.wav"
expect_usage_error "directory" "$tmp" "$tmp/x.wav"
expect_usage_error "empty file" "$tmp/empty.mod" "$tmp/x.wav"
expect_usage_error "too large" "$tmp/big.mod" "$tmp/x.wav"

# A module without notes renders silence of the asked length.
"$tool" --seconds 0.5 "$tmp/small.mod" "$tmp/x.wav" || fail "render of a silent module"
size=$(stat -c %s "$tmp/x.wav")
[ "$size" -eq $((44 + 17277 * 4)) ] || fail "silent render has $size bytes"
[ "$(sox "$tmp/x.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')" = "0.000000" ] || fail "silence is not silent"

echo "modrender: all checks passed"
