#!/bin/bash
# Frame pacing and latency of one compositor on a 1920x1080@60 headless output:
# frames presented to and frame callbacks sent to animating windows with 1, 4
# and 16 of them, the time from a commit to its presentation, a new window's
# time to first show and, where a virtual keyboard is offered, the time from
# its key to the focused window's wl_keyboard.key.
# Run inside the build root: pacing-bench.sh <build dir> <brivelwc|weston|sway>
#   SECS   measured seconds per client count (8)   WARMUP  seconds before (3)
#   SHOWS  new windows timed (12)                  KEYS    keys timed (200)
#   SERVER_CPUS  cores of the compositor and its renderer threads
#   CLIENT_CPUS  cores of the clients
#   PROFILE  prefix of a perf record file of the four-client run
#   PACING_EFFECTS  1: the measuring windows get brivelwc's effects too
# Prints one line: "<name> fps1 <presented/s> cb1 <callbacks/s> lat1 <ms>
# p99_1 <ms> ... (the same for 4 and 16) show <ms> show_p99 <ms> key <ms>
# key_p99 <ms>", medians over the windows; "-" for what could not be measured.
set -u
build=$1
which=$2
secs=${SECS:-8}
warmup=${WARMUP:-3}
pacing=$build/tests/bench/pacing_client
keys=$build/tests/bench/key_latency
server=${SERVER_CPUS:+taskset -c $SERVER_CPUS}
client=${CLIENT_CPUS:+taskset -c $CLIENT_CPUS}
dir=$(mktemp -d)
mkdir -p $dir/run
export XDG_RUNTIME_DIR=$dir/run HOME=$dir WAYLAND_DISPLAY= DISPLAY=

case $which in
brivelwc)
    printf '[general]\nshow_cheatsheet = false\n[output.HEADLESS-1]\nmode = "1920x1080@60"\n' > $dir/config.toml
    # The measuring windows are the instrument: drawn plain, as weston draws
    # them (see presentation-bench.sh).
    [ "${PACING_EFFECTS:-0}" = 1 ] ||
        printf '[[window_rule]]\nmatch.app_id = "^(pacing-client|key-latency)$"\ncorner_radius = 0\nborder_width = 0\nshadow = false\nblur = false\n' >> $dir/config.toml
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER_FORCE_SOFTWARE=1 \
        $server $build/compositor/brivelwc -c $dir/config.toml >$dir/log 2>&1 &
    ;;
weston)
    LIBGL_ALWAYS_SOFTWARE=1 $server weston --backend=headless --renderer=gl --width=1920 --height=1080 \
        --socket=wayland-0 --idle-time=0 >$dir/log 2>&1 &
    ;;
sway)
    printf 'output HEADLESS-1 mode --custom 1920x1080@60Hz\nxwayland disable\n' > $dir/config
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 $server sway -c $dir/config >$dir/log 2>&1 &
    ;;
*)
    echo "pacing-bench.sh: unknown compositor $which" >&2
    exit 1
    ;;
esac
pid=$!
socket=
for _ in $(seq 200); do
    socket=$(cd $dir/run && ls wayland-* 2>/dev/null | grep -v lock | head -n 1)
    [ -n "$socket" ] && break
    sleep 0.1
done
if [ -z "$socket" ]; then
    echo "$which: no socket (log: $dir/log)" >&2
    kill $pid 2>/dev/null
    exit 1
fi
export WAYLAND_DISPLAY=$socket

# median <field> <file>: the median of the number after the field name on the
# file's lines, "-" when there is none.
median() {
    awk -v f="$1" '{ for (i = 1; i < NF; i++) if ($i == f) v[++n] = $(i + 1) }
        END {
            if (n == 0) { print "-"; exit }
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            print n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }' $2
}

# Software GL compiles its shader variants on first use: one window shown
# for a moment has them compiled before anything is measured.
$client timeout 20 $pacing animate 1 1 >/dev/null 2>&1

line=$which
for n in 1 4 16; do
    out=$dir/animate.$n
    : > $out
    clients=()
    for _ in $(seq $n); do
        $client timeout $((secs + warmup + 30)) $pacing animate $secs $warmup >>$out 2>/dev/null &
        clients+=($!)
    done
    profiler=
    if [ -n "${PROFILE:-}" ] && [ $n = 4 ]; then
        (sleep $warmup; perf record -g -o $PROFILE.$which.data -p $pid -- sleep $secs >/dev/null 2>&1) &
        profiler=$!
    fi
    wait ${clients[@]}
    [ -n "$profiler" ] && wait $profiler
    line="$line fps$n $(median presented $out) cb$n $(median callbacks $out) lat$n $(median latency $out) p99_$n $(median p99 $out)"
done

out=$dir/show
$client timeout 60 $pacing show ${SHOWS:-12} > $out 2>/dev/null
line="$line show $(median show $out) show_p99 $(median p99 $out)"

out=$dir/key
$client timeout 60 $keys ${KEYS:-200} > $out 2>/dev/null
line="$line key $(median key $out) key_p99 $(median p99 $out)"

kill $pid 2>/dev/null
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -9 $pid 2>/dev/null
wait $pid 2>/dev/null
echo "$line"
rm -rf $dir
