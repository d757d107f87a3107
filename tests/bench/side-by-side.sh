#!/bin/bash
# Two compositors measured at the same time, each on cores of its own, so that
# whatever else weighs on the machine weighs on both alike; the sides swap
# their cores each round. Run inside the build root:
#   side-by-side.sh <build dir> [first run] [second run]   (default: on weston)
#       CPU time per presented frame (presentation-bench.sh runs); a run
#       named with a layout mode shows its windows in that layout:
#       "on@dwindle weston", "on@scrolling on" (against the default stacking)
#   side-by-side.sh <build dir> startup
#       start-up with a cold and a warm shader cache and resident memory with
#       one foot window (startup-bench.sh), brivelwc next to weston
#   side-by-side.sh <build dir> pacing
#       frames presented per second, commit-to-present latency, time to first
#       show and key latency (pacing-bench.sh), brivelwc next to weston and
#       sway: three sides, each on a third of the cores, turning one place
#       further each round
#   ROUNDS  rounds (6)   SECS, WARMUP  as for presentation-bench.sh or
#   pacing-bench.sh
#   SECOND_BUILD  CPU time per frame only: the second run's brivelwc from this
#       build directory, a change measured against the build before it (a run
#       named for both sides is <run>.2 on the second)
# Each side needs six cores (three for the compositor, three for its clients),
# four with three sides.
# Ends with the median of each figure and the first side's over each other's.
set -u
build=$1
here=$(dirname "$0")
cores=$(nproc)
if [ $cores -lt 12 ]; then
    echo "side-by-side.sh: needs 12 cores, this machine has $cores" >&2
    exit 1
fi
high="$((cores - 3))-$((cores - 1))" high_clients="$((cores - 9))-$((cores - 7))"
low="$((cores - 6))-$((cores - 4))" low_clients="$((cores - 12))-$((cores - 10))"
results=$(mktemp)
trap 'rm -f $results' EXIT

case ${2:-} in
pacing)
    sides=(brivelwc weston sway)
    # Slot i holds the i-th third of the cores from the top: the compositor
    # on its upper ones, the clients on the two below them.
    third=$((cores / 3))
    slot() {
        local top=$((cores - 1 - $1 * third))
        echo "$((top - third + 3))-$top $((top - third + 1))-$((top - third + 2))"
    }
    # round <n>: the three sides at once, each one slot further than last round.
    round() {
        local i s c
        for i in 0 1 2; do
            read -r s c <<<"$(slot $(((i + $1) % 3)))"
            SERVER_CPUS=$s CLIENT_CPUS=$c bash "$here/pacing-bench.sh" "$build" ${sides[$i]} >>$results &
        done
        wait
    }
    ;;
startup)
    sides=(brivelwc weston)
    # side <index of the compositor> <compositor cores> <client cores>
    side() { SERVER_CPUS=$2 CLIENT_CPUS=$3 bash "$here/startup-bench.sh" "$build" ${sides[$1]}; }
    ;;
*)
    runs=(${2:-on} ${3:-weston})
    builds=("$build" "${SECOND_BUILD:-$build}")
    sides=(${runs[@]})
    [ "${sides[1]}" = "${sides[0]}" ] && sides[1]=${sides[1]}.2
    side() {
        SERVER_CPUS=$2 CLIENT_CPUS=$3 ONLY=${runs[$1]} ROUNDS=1 bash "$here/presentation-bench.sh" "${builds[$1]}" |
            grep frames | sed "s/^/${sides[$1]} /"
    }
    ;;
esac
if [ ${#sides[@]} = 2 ]; then
    round() {
        if [ $(($1 % 2)) = 1 ]; then
            side 0 $high $high_clients >>$results & side 1 $low $low_clients >>$results & wait
        else
            side 0 $low $low_clients >>$results & side 1 $high $high_clients >>$results & wait
        fi
    }
fi

for n in $(seq ${ROUNDS:-6}); do
    round $n
    tail -n ${#sides[@]} $results
    echo
done

# summary <field name>...: the median of the number after each field name,
# per side, and the first side's over each other's.
summary() {
    awk -v sides="${sides[*]}" -v fields="$*" '
        function median(side, f,   n, i, j, t, v) {
            n = count[side, f]
            if (n == 0) return "-"
            for (i = 1; i <= n; i++) v[i] = value[side, f, i]
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        {
            side = $1
            for (i = 2; i < NF; i++) if (index(" " fields " ", " " $i " ") && $(i + 1) ~ /^[0-9.]+$/)
                value[side, $i, ++count[side, $i]] = $(i + 1)
        }
        END {
            n = split(fields, f, " ")
            m = split(sides, name, " ")
            printf "%-10s", "median"
            for (j = 1; j <= m; j++) printf " %14s", name[j]
            for (j = 2; j <= m; j++) printf " %8s", (m > 2 ? "/" name[j] : "ratio")
            printf "\n"
            for (i = 1; i <= n; i++) {
                printf "%-10s", f[i]
                for (j = 1; j <= m; j++) { v[j] = median(name[j], f[i]); printf " %14s", v[j] }
                for (j = 2; j <= m; j++)
                    printf " %8s", (v[1] != "-" && v[j] != "-" && v[j] > 0) ? sprintf("%.2f", v[1] / v[j]) : "-"
                printf "\n"
            }
        }' $results
}

if [ "${2:-}" = pacing ]; then
    # frames and callbacks per second, milliseconds
    summary fps1 cb1 lat1 p99_1 fps4 cb4 lat4 p99_4 fps16 cb16 lat16 p99_16 show show_p99 key key_p99
elif [ "${2:-}" = startup ]; then
    summary cold warm rss anon   # milliseconds, milliseconds, kB, kB
else
    # per frame: milliseconds of compositor CPU per presented frame
    sed -e 's/per frame/per_frame/' -e 's/(main thread *\([0-9.]*\))/main_thread \1/' $results > $results.frames
    mv $results.frames $results
    summary per_frame main_thread
fi
# The ratio to weston differs from processor to processor: say which one
# this ran on.
echo "machine: $(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo), $cores cores"
