#!/bin/bash
# Two runs of presentation-bench.sh at the same time, each on cores of its
# own, so that whatever else weighs on the machine weighs on both alike; the
# sides swap their cores each round. Run inside the build root:
#   side-by-side.sh <build dir> [first run] [second run]   (default: on weston)
#   ROUNDS  rounds (6)   SECS, WARMUP  as for presentation-bench.sh
# Each side needs six cores (three for the compositor, three for its clients).
set -u
build=$1
first=${2:-on}
second=${3:-weston}
bench=$(dirname "$0")/presentation-bench.sh
cores=$(nproc)
if [ $cores -lt 12 ]; then
    echo "side-by-side.sh: needs 12 cores, this machine has $cores" >&2
    exit 1
fi
# side <run> <compositor cores> <client cores>
side() {
    SERVER_CPUS=$2 CLIENT_CPUS=$3 ONLY=$1 ROUNDS=1 bash "$bench" "$build" | grep frames
}
high="$((cores - 3))-$((cores - 1))" high_clients="$((cores - 9))-$((cores - 7))"
low="$((cores - 6))-$((cores - 4))" low_clients="$((cores - 12))-$((cores - 10))"
for round in $(seq ${ROUNDS:-6}); do
    if [ $((round % 2)) = 1 ]; then
        side "$first" $high $high_clients & side "$second" $low $low_clients & wait
    else
        side "$first" $low $low_clients & side "$second" $high $high_clients & wait
    fi
    echo
done
