#!/usr/bin/env bash
# demo-sim --keys: typing within the run is accepted; bad values end with a message and
# exit code 2.
set -u
sim=$1
fail=0
expect() {  # expected-code expected-message-part args...
    local code=$1 part=$2
    shift 2
    local out rc
    out=$("$sim" "$@" 2>&1)
    rc=$?
    if [[ $rc -ne $code ]]; then
        echo "demo-sim $*: exit code $rc, expected $code"
        fail=1
    fi
    if [[ -n $part && $out != *"$part"* ]]; then
        echo "demo-sim $*: output lacks '$part':"
        echo "$out"
        fail=1
    fi
}
expect 0 "" --seconds 2 --keys "1.5:ÄÖÜ ß" --keys "0.05:Grüße, Jörg! {@}"
expect 2 "bad time for --keys: 'soon'" --keys "soon:abc"
expect 2 "--keys takes TIME:TEXT" --keys "0.1"
expect 2 "no key for character U+00E9" --keys "0.1:café"
expect 2 "malformed UTF-8" --keys $'0.1:a\xc3'
expect 2 "--keys at 3 s starts after the end of the run" --seconds 2 --keys "3:a"
expect 2 "--keys needs a value" --keys
expect 2 "--keys at 0.1 s starts while the typing from 0.05 s is still going on" --keys "0.1:abc" --keys "0.05:xyz"
expect 0 "" --seconds 1 --keys "0.5:abc" --keys "0.05:xyz"
# One character is two key actions, 0.04 s: a typing may start right when the one before
# ends, at any time (whole cycles, not sums of seconds in floating point).
for start in 0.1 0.2 0.3 0.7; do
    next=$(awk -v s=$start 'BEGIN { printf "%.2f", s + 0.04 }')
    expect 0 "" --seconds 1 --keys "$start:a" --keys "$next:b"
    just_before=$(awk -v s=$start 'BEGIN { printf "%.9f", s + 0.04 - 1 / 168e6 }')
    expect 2 "still going on" --seconds 1 --keys "$start:a" --keys "$just_before:b"
done
# Malformed UTF-8: overlong forms of a space, surrogates, values above U+10FFFF, stray
# continuation bytes, lead bytes that never start a character.
for bytes in '\xc0\xa0' '\xc1\xbf' '\xe0\x80\xa0' '\xe0\x9f\xbf' '\xf0\x80\x80\xa0' '\xf0\x8f\xbf\xbf' \
             '\xed\xa0\x80' '\xed\xbf\xbf' '\xf4\x90\x80\x80' '\xf7\xbf\xbf\xbf' '\xa0' '\xf8\x88\x80\x80\x80' '\xff'; do
    expect 2 "malformed UTF-8 at byte 1" --keys "0.1:a$(printf "$bytes")b"
done
# The smallest of each length, and the largest character, are well-formed (no key for them).
for bytes in '\xc2\xa0' '\xe0\xa0\x80' '\xf0\x90\x80\x80' '\xf4\x8f\xbf\xbf' '\xee\x80\x80'; do
    expect 2 "no key for character U+" --keys "0.1:a$(printf "$bytes")b"
done
exit $fail
