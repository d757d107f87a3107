#!/bin/bash
# CPU time of the compositor per committed output frame with eight
# weston-simple-shm windows on one 1920x1080 headless output, with the
# overview closed and then open. Not a timed test: run it by hand inside the
# build root, pinned to an idle core for steady figures:
#   taskset -c 4 tests/bench/overview-bench.sh <build dir>
# LAYOUT picks the layout mode (scrolling by default), SECS the length of
# each measurement (8 s by default).
set -u
build=$1
bin=$build/compositor/brivelwc
secs=${SECS:-8}
tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$1/stat; }
commits() {
    $bin outputs --json |
        python3 -c 'import json,sys; d=json.load(sys.stdin); d=d.get("outputs", d) if isinstance(d, dict) else d; print(sum(o["direct_scanout"]["commits"] for o in d))'
}
windows() {
    $bin windows --json 2>/dev/null |
        python3 -c 'import json,sys; d=json.load(sys.stdin); d=d.get("windows", d) if isinstance(d, dict) else d; print(len(d))' 2>/dev/null || echo 0
}
measure() {
    local label=$1 pid=$2
    local c0=$(cpu $pid) f0=$(commits)
    sleep $secs
    local c1=$(cpu $pid) f1=$(commits)
    awk -v l="$label" -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v t=$tick -v s=$secs \
        'BEGIN { printf "%-18s frames %6d (%5.1f/s)  cpu %6.2f s  per frame %6.2f ms\n", l, f, f / s, c / t, (f > 0 ? 1000 * c / t / f : 0) }'
}
dir=$(mktemp -d)
printf '[output.HEADLESS-1]\nmode = "1920x1080@60"\n[layout]\nmode = "%s"\n' "${LAYOUT:-scrolling}" > $dir/config.toml
export XDG_RUNTIME_DIR=$dir HOME=$dir
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER_FORCE_SOFTWARE=1 WAYLAND_DISPLAY= \
    $bin -c $dir/config.toml >$dir/log 2>&1 &
pid=$!
for _ in $(seq 100); do [ -S $dir/wayland-0 ] && break; sleep 0.1; done
export BRIVEL_SOCKET=$dir/brivelwc-wayland-0.sock
clients=()
for i in 1 2 3 4 5 6 7 8; do WAYLAND_DISPLAY=wayland-0 weston-simple-shm >/dev/null 2>&1 & clients+=($!); done
for _ in $(seq 100); do [ "$(windows)" -ge 8 ] && break; sleep 0.2; done
sleep 2
measure "overview closed" $pid
$bin msg overview-open >/dev/null
sleep 2
measure "overview open" $pid
$bin msg overview-close >/dev/null
kill ${clients[@]} 2>/dev/null; wait ${clients[@]} 2>/dev/null
kill $pid; wait $pid 2>/dev/null
rm -rf $dir
