#!/usr/bin/env bash
# One fuzz target's smoke run: every seed, then random inputs for a bounded time. New inputs
# go to a scratch corpus (the seeds stay as they are); a failing input is kept in
# <work>/artifacts and its log in <work>/log.
#   smoke_target.sh <target> <seed folder> <work folder> <seconds>
set -euo pipefail
target=$1 seeds=$2 work=$3 seconds=$4
name=$(basename "$target")

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds" >"$work/log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
seedCount=$(find "$seeds" -type f | wc -l)
if [ "$status" -ne 0 ] || ! grep -q "INITED" "$work/log"; then
    tail -n 80 "$work/log"
    echo "fuzz-smoke $name: FAILED (exit $status); inputs in $work/artifacts" >&2
    exit 1
fi
echo "fuzz-smoke $name: ${runs:-?} executions in ${seconds} s ($seedCount seeds)"
