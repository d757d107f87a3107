#!/bin/bash
# A long run of the chaos driver (tests/chaos/chaos_driver.py): new seeds one
# after another for the given time, on the plain or the sanitized build; it
# prints each seed's steps and rate, every finding with its step list, and at
# the end the steps per second and the findings of the whole run. It runs the
# test host tests/chaos/chaos_host of the flavour when that is built.
# Run inside the build root: chaos-run.sh <build dir> <seconds> [plain|sanitized] [driver options...]
#   e.g. tools/dev shell tests/bench/chaos-run.sh build/debug 1800 sanitized --out /tmp/chaos
set -u
build=$(realpath "$1")
seconds=$2
flavour=${3:-sanitized}
shift $(($# < 3 ? $# : 3))
top=$(cd "$(dirname "$0")/../.." && pwd)
# Every compositor of the run gets a HOME of its own; the shaders software GL
# compiles for them are the same every time, kept in one cache of the build
# directory as in the test suite (an empty cache stalls a first frame of new
# drawing for a second or more).
export MESA_SHADER_CACHE_DIR=${MESA_SHADER_CACHE_DIR:-$build/mesa-shader-cache}
program=$build/compositor/brivelwc
host=$build/tests/chaos/chaos_host
if [ "$flavour" = sanitized ]; then
    program=$build/sanitized/compositor/brivelwc
    host=$build/sanitized/tests/chaos/chaos_host
fi
# The compositor with in-process devices, when it is built: bound keys on its
# keyboard, pointer drags, the overview dragged in and touchpad swipes join
# the operations.
hostargs=()
[ -x "$host" ] && hostargs=(--host "$host")
programs=()
for client in view/remap_client view/dialog_client view/layer_client view/lock_client xwayland/x11_client \
    hostile/hostile_client hostile/hostile_x11_client; do
    programs+=(--program "$(basename $client)=$build/tests/$client")
done
exec python3 "$top/tests/chaos/chaos_driver.py" --brivelwc "$program" "${hostargs[@]}" "${programs[@]}" --duration "$seconds" "$@"
