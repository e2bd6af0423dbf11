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
exit $fail
