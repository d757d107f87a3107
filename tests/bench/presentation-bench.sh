#!/bin/bash
# CPU time of the compositor per presented frame with four animating windows
# (weston-simple-shm by default) and a frame counter on one 1920x1080 headless output.
# Run inside the build root: presentation-bench.sh <build dir>
#   SECS     measured seconds (20)      WARMUP  seconds before measuring (8)
#   ONLY     these runs only, of "off on on:optimized corners shadow blur weston sway";
#            a brivelwc run with "@<layout mode>" (on@dwindle, off@scrolling)
#            shows the windows in that layout instead of the default one
#   ROUNDS   words, one round each ("1")  PROFILE  prefix of a perf record file per run
#   SERVER_CPUS  cores of the compositors and their renderer threads
#   CLIENT_CPUS  cores of the clients, apart so that they do not take the
#                compositors' time slices
#   COUNTER_EFFECTS  1: the frame counter gets this compositor's effects too
#   CLIENT   the animating client, with its arguments (weston-simple-shm);
#            "weston-simple-damage --width=250 --height=250" keeps its size
#            in a tile and damages only its ball
set -u
build=$1
secs=${SECS:-20}
counter=$build/tests/view/frame_counter
tick=$(getconf CLK_TCK)
# By default the last three cores hold the compositors, the three before them
# the clients; with fewer than six cores nothing is pinned.
cores=$(nproc)
if [ $cores -ge 6 ]; then
    server="taskset -c ${SERVER_CPUS:-$((cores - 3))-$((cores - 1))}"
    client="taskset -c ${CLIENT_CPUS:-$((cores - 6))-$((cores - 4))}"
else
    server=${SERVER_CPUS:+taskset -c $SERVER_CPUS}
    client=${CLIENT_CPUS:+taskset -c $CLIENT_CPUS}
fi

cpu() { awk '{print $14 + $15}' /proc/$1/stat; }
# CPU of the main thread alone (the rest is the renderer's threads)
main_cpu() { awk '{print $14 + $15}' /proc/$1/task/$1/stat; }

# measure <label> <socket> <compositor pid>
measure() {
    local label=$1 socket=$2 pid=$3 clients=()
    for i in 1 2 3 4; do WAYLAND_DISPLAY=$socket $client ${CLIENT:-weston-simple-shm} >/dev/null 2>&1 & clients+=($!); done
    # Software GL compiles its shader variants on first use: several seconds
    # under load, which must not count as frame cost. A frame counter shown
    # for a moment has the ones its own window needs (a blur behind it, say)
    # compiled before the measured one opens.
    WAYLAND_DISPLAY=$socket $client timeout 10 $counter 1 >/dev/null 2>&1
    sleep ${WARMUP:-8}
    local before=$(cpu $pid) main_before=$(main_cpu $pid)
    local profiler=
    if [ -n "${PROFILE:-}" ]; then
        perf record -g -o $PROFILE.$(echo $label | tr -c 'a-z0-9\n' _).data -p $pid -- sleep $secs >/dev/null 2>&1 &
        profiler=$!
    fi
    local out=$(WAYLAND_DISPLAY=$socket $client timeout $((secs + 20)) $counter $secs)
    [ -n "$profiler" ] && wait $profiler
    local after=$(cpu $pid) main_after=$(main_cpu $pid)
    kill ${clients[@]} 2>/dev/null; wait ${clients[@]} 2>/dev/null
    local frames=${out%% *}
    awk -v l="$label" -v c=$((after - before)) -v m=$((main_after - main_before)) -v f="$frames" -v t=$tick -v s="$out" \
        'BEGIN { printf "%-28s frames %6d  cpu %7.2f s  per frame %6.2f ms (main thread %5.2f)  (%s)\n", l, f, c / t, (f > 0 ? 1000 * c / t / f : 0), (f > 0 ? 1000 * m / t / f : 0), s }'
}

# session <label> <runtime dir> <compositor pid> [socket]: waits for the
# compositor's socket, measures and stops the compositor.
session() {
    local label=$1 dir=$2 pid=$3 socket=${4:-wayland-0}
    for _ in $(seq 100); do [ -S $dir/$socket ] && break; sleep 0.1; done
    XDG_RUNTIME_DIR=$dir measure "$label" $socket $pid
    kill $pid; wait $pid 2>/dev/null
    rm -rf $dir
}

# The frame counter is the instrument, not part of the scene: unless
# COUNTER_EFFECTS=1 it is drawn without effects, as the other compositors
# draw it, so that it costs every compositor one small plain draw.
counter_rule() {
    [ "${COUNTER_EFFECTS:-0}" = 1 ] && return
    printf '[[window_rule]]\nmatch.app_id = "^frame-counter$"\ncorner_radius = 0\nborder_width = 0\nshadow = false\nblur = false\n'
}

# The layout of a run's windows, when it names one: the frame counter floats
# above the tiles, so that its coming and going moves none of them.
layout_section() {
    [ -z "$1" ] && return
    printf '[layout]\nmode = "%s"\n' "$1"
    printf '[[window_rule]]\nmatch.app_id = "^frame-counter$"\ndefault_floating = true\n'
}

run_brivel() {
    local label=$1 effects=$2 optimized=${3:-false} layout=${4:-} dir=$(mktemp -d)
    cat > $dir/config.toml <<CONF
[general]
show_cheatsheet = false
[output.HEADLESS-1]
mode = "1920x1080@60"
[appearance]
corner_radius = $([ $effects = on -o $effects = corners ] && echo 12 || echo 0)
[appearance.shadow]
enabled = $([ $effects = on -o $effects = shadow ] && echo true || echo false)
[appearance.blur]
enabled = $([ $effects = on -o $effects = blur ] && echo true || echo false)
optimized = $optimized
[[window_rule]]
match.app_id = "."
blur = $([ $effects = on -o $effects = blur ] && echo true || echo false)
$(counter_rule)
$(layout_section "$layout")
CONF
    XDG_RUNTIME_DIR=$dir HOME=$dir WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER_FORCE_SOFTWARE=1 \
        WAYLAND_DISPLAY= $server $build/compositor/brivelwc -c $dir/config.toml >$dir/log 2>&1 &
    session "$label" $dir $!
}

run_weston() {
    local dir=$(mktemp -d)
    XDG_RUNTIME_DIR=$dir LIBGL_ALWAYS_SOFTWARE=1 $server weston --backend=headless --renderer=gl --width=1920 --height=1080 \
        --socket=wayland-0 --idle-time=0 >$dir/log 2>&1 &
    session "weston gl (llvmpipe)" $dir $!
}

run_sway() {
    local dir=$(mktemp -d)
    printf 'output HEADLESS-1 mode --custom 1920x1080@60Hz\nxwayland disable\n' > $dir/config
    XDG_RUNTIME_DIR=$dir HOME=$dir WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        WAYLAND_DISPLAY= $server sway -c $dir/config >$dir/log 2>&1 &
    local pid=$! socket=
    for _ in $(seq 100); do socket=$(cd $dir && ls wayland-* 2>/dev/null | grep -v lock | head -1); [ -n "$socket" ] && break; sleep 0.1; done
    session "sway pixman" $dir $pid $socket
}

for round in ${ROUNDS:-1}; do
    for e in ${ONLY:-off corners shadow blur on on:optimized weston sway}; do
        case $e in
        weston) run_weston ;;
        sway) if command -v sway >/dev/null; then run_sway; else echo "sway: not installed"; fi ;;
        *)
            layout= effects=$e
            if [ "${e#*@}" != "$e" ]; then layout=${e#*@} effects=${e%%@*}; fi
            run_brivel "brivelwc $e" ${effects%%:*} $([ "${effects#*:}" = optimized ] && echo true || echo false) \
                "$layout"
            ;;
        esac
    done
done
