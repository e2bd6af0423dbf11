#!/usr/bin/env bash
# scripts/demo --help prints its usage at once: no package set-up, no configure or build, no
# folder made; it adds the runner's own option list only where that runner is built from the
# sources as they are, and points to it otherwise.
# Arguments: the build root (its runner built and up to date), a scratch folder.
set -u
# As scripts/demo shows them: absolute, links resolved.
build=$(realpath -m "$1") scratch=$(realpath -m "$2/demo_help")
demo="$(cd "$(dirname "$0")/../.." && pwd)/scripts/demo"
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/other/demo" "$scratch/stale/demo"
# The set-up's and the builds' programs, each noting a call and failing.
for tool in apt-get dpkg-query cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 1\n' "$tool" "$scratch" > "$scratch/bin/$tool"
    chmod +x "$scratch/bin/$tool"
done
# Runners whose lists are not current: one in a folder that is no build tree, one older
# than the file its tree builds it from.
for tree in other stale; do
    printf '#!/bin/sh\necho "the options of the %s runner"\n' "$tree" > "$scratch/$tree/demo/demo-sim"
    chmod +x "$scratch/$tree/demo/demo-sim"
done
printf 'rule copy\n  command = cp $in $out\nbuild demo-sim: copy options.cpp\n' > "$scratch/stale/demo/build.ninja"
touch -d '1 hour ago' "$scratch/stale/demo/demo-sim"
touch "$scratch/stale/demo/options.cpp"
options=$("$build/demo/demo-sim" --help) || { echo "FAIL: no runner at $build/demo/demo-sim"; exit 1; }
pointer="once scripts/demo has built it"

fail=0
check() {  # build root, text the output holds, text it must not hold
    local root="$1" holds="$2" lacks="$3" out code part bad=0
    out=$(DEMO_BUILD_ROOT="$root" PATH="$scratch/bin:$PATH" "$demo" --elf --help 2>&1)
    code=$?
    [ "$code" = 0 ] || { echo "FAIL: root $root: exit $code"; bad=1; }
    for part in "usage: scripts/demo [--elf [FILE]]" "$root/show/" "$root/target/demo.elf" "$holds"; do
        [[ $out == *"$part"* ]] || { echo "FAIL: root $root: the output lacks '$part'"; bad=1; }
    done
    if [ -n "$lacks" ] && [[ $out == *"$lacks"* ]]; then
        echo "FAIL: root $root: the output holds '$lacks'"
        bad=1
    fi
    if ((bad)); then
        echo "$out"
        fail=1
    fi
}
check "$build" "$options" "$pointer"
check "$scratch/none" "$pointer" ""
check "$scratch/other" "$pointer" "the options of the other runner"
check "$scratch/stale" "$pointer" "the options of the stale runner"
[ ! -e "$scratch/calls" ] || { echo "FAIL: set-up or build steps ran:"; cat "$scratch/calls"; fail=1; }
[ ! -e "$scratch/none" ] || { echo "FAIL: --help made $scratch/none"; fail=1; }
exit $fail
