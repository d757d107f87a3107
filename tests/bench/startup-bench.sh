#!/bin/bash
# Start-up of one compositor on a 1920x1080 headless output with software GL:
# the time from its exec to the first roundtrip it answers, once with an empty
# Mesa shader cache (cold) and once with the cache that start left (warm), and
# its resident memory once a foot window has mapped, after the warm start.
# Run inside the build root: startup-bench.sh <build dir> <brivelwc|weston>
#   SERVER_CPUS  cores of the compositor and its renderer threads
#   CLIENT_CPUS  cores of foot
# Prints one line: "<name> cold <ms> warm <ms> rss <kB> anon <kB>".
set -u
build=$1
which=$2
probe=$build/tests/bench/startup_probe
server=${SERVER_CPUS:+taskset -c $SERVER_CPUS}
client=${CLIENT_CPUS:+taskset -c $CLIENT_CPUS}
dir=$(mktemp -d)
cache=$dir/shader-cache
mkdir -p $cache $dir/run

printf '[general]\nshow_cheatsheet = false\n[output.HEADLESS-1]\nmode = "1920x1080@60"\n' > $dir/config.toml

# start: runs the compositor under the probe; sets ms and pid.
start() {
    local out
    case $which in
    brivelwc)
        out=$(WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER_FORCE_SOFTWARE=1 \
            $server $probe wayland-0 $build/compositor/brivelwc -c $dir/config.toml 2>>$dir/log) ;;
    weston)
        # The fake seat gives foot the seat it needs.
        out=$(LIBGL_ALWAYS_SOFTWARE=1 $server $probe wayland-0 weston --backend=headless --fake-seat \
            --renderer=gl --width=1920 --height=1080 --socket=wayland-0 --idle-time=0 2>>$dir/log) ;;
    esac
    ms=${out% *}
    pid=${out#* }
}

stop() {
    kill $pid 2>/dev/null
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || return; sleep 0.1; done
    kill -9 $pid 2>/dev/null
}

rss() { awk -v k="$1" '$1 == k ":" { print $2 }' /proc/$pid/smaps_rollup; }

export XDG_RUNTIME_DIR=$dir/run HOME=$dir MESA_SHADER_CACHE_DIR=$cache WAYLAND_DISPLAY= DISPLAY=
start
cold=$ms
[ -n "$pid" ] && stop
start
warm=$ms
if [ -z "$pid" ] || ! kill -0 $pid 2>/dev/null; then
    echo "$which: did not start (log: $dir/log)" >&2
    exit 1
fi

WAYLAND_DISPLAY=wayland-0 $client foot -e sh -c "touch $dir/mapped; exec sleep 1000" >/dev/null 2>&1 &
foot=$!
for _ in $(seq 300); do [ -e $dir/mapped ] && break; sleep 0.05; done
# Then until the compositor's memory settles: two readings 200 ms apart
# within 64 kB, a second after the terminal's shell ran at the earliest.
sleep 1
last=$(rss Rss)
for _ in $(seq 40); do
    sleep 0.2
    now=$(rss Rss)
    [ $((now - last)) -lt 64 ] && [ $((last - now)) -lt 64 ] && break
    last=$now
done
resident=$(rss Rss) anonymous=$(rss Anonymous)
[ -e $dir/mapped ] || resident="-" anonymous="-"
kill $foot 2>/dev/null
wait $foot 2>/dev/null
stop
echo "$which cold $cold warm $warm rss $resident anon $anonymous"
rm -rf $dir
