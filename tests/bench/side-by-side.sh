#!/bin/bash
# Two compositors measured at the same time, each on cores of its own, so that
# whatever else weighs on the machine weighs on both alike; the sides swap
# their cores each round. Run inside the build root:
#   side-by-side.sh <build dir> [first run] [second run]   (default: on weston)
#       CPU time per presented frame (presentation-bench.sh runs)
#   side-by-side.sh <build dir> startup
#       start-up with a cold and a warm shader cache and resident memory with
#       one foot window (startup-bench.sh), brivelwc next to weston
#   ROUNDS  rounds (6)   SECS, WARMUP  as for presentation-bench.sh
# Each side needs six cores (three for the compositor, three for its clients).
# Ends with the median of each figure and the first side's over the second's.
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

if [ "${2:-}" = startup ]; then
    first=brivelwc second=weston
    # side <compositor> <compositor cores> <client cores>
    side() { SERVER_CPUS=$2 CLIENT_CPUS=$3 bash "$here/startup-bench.sh" "$build" $1; }
else
    first=${2:-on} second=${3:-weston}
    side() {
        SERVER_CPUS=$2 CLIENT_CPUS=$3 ONLY=$1 ROUNDS=1 bash "$here/presentation-bench.sh" "$build" |
            grep frames | sed "s/^/$1 /"
    }
fi

for round in $(seq ${ROUNDS:-6}); do
    if [ $((round % 2)) = 1 ]; then
        side "$first" $high $high_clients >>$results & side "$second" $low $low_clients >>$results & wait
    else
        side "$first" $low $low_clients >>$results & side "$second" $high $high_clients >>$results & wait
    fi
    tail -n 2 $results
    echo
done

# summary <field name>...: the median of the number after each field name,
# per side, and their ratio.
summary() {
    awk -v first="$first" -v second="$second" -v fields="$*" '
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
            printf "%-10s %14s %14s %8s\n", "median", first, second, "ratio"
            for (i = 1; i <= n; i++) {
                a = median(first, f[i]); b = median(second, f[i])
                printf "%-10s %14s %14s %8s\n", f[i], a, b, (a != "-" && b != "-" && b > 0) ? sprintf("%.2f", a / b) : "-"
            }
        }' $results
}

if [ "${2:-}" = startup ]; then
    summary cold warm rss anon   # milliseconds, milliseconds, kB, kB
else
    # per frame: milliseconds of compositor CPU per presented frame
    sed -e 's/per frame/per_frame/' -e 's/(main thread *\([0-9.]*\))/main_thread \1/' $results > $results.frames
    mv $results.frames $results
    summary per_frame main_thread
fi
