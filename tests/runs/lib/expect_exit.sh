# Sourced by the runner's command-line tests. Needs $sim; sets fail=1 on a mismatch.
fail=0
expect() {  # expected-code description args...
    local want="$1" what="$2"
    shift 2
    out=$("$sim" "$@" 2>&1)
    code=$?
    if [ "$code" != "$want" ]; then
        echo "FAIL: $what: exit $code, wanted $want"
        echo "$out"
        fail=1
    fi
}
