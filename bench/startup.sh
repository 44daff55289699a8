#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up benchmark: Vantrel against a bare Qt main window under the same
# application object (bench_bare_window), started alternately under Xvfb.
# For each start it takes the time from launching the program to its main
# window being mapped, and the peak resident memory (VmHWM) a moment later,
# just before ending the program; it prints the medians side by side and the
# ratios Vantrel / bare window.
#
#   bench/startup.sh [RUNS [BUILD_DIR]]    (defaults: 20, build)
#
# Installs what it needs: Xvfb (xvfb-run), xev (x11-utils) and xdotool.
# Vantrel is started in an empty temporary directory, where it looks for its
# settings file.
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
RUNS=${1:-20}
BUILD=$(cd "${2:-$ROOT/build}" && pwd)
SETTLE=1 # seconds between the window's mapping and reading the peak memory

if [ -z "${VANTREL_BENCH_DISPLAY:-}" ]; then
    install_packages xvfb x11-utils xdotool
    # A server that does not reset when its last client leaves, so that every
    # start finds it ready.
    exec env VANTREL_BENCH_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        "${BASH_SOURCE[0]}" "$RUNS" "$BUILD"
fi
export QT_QPA_PLATFORM=xcb

WORKDIR=$(mktemp -d)
# Reports every window mapped on the screen: a line "MapNotify event, ..."
# and a line that names the window ("    event 0x.., window 0x.., ...").
coproc XEV { exec xev -root -event substructure; }
trap 'kill "$XEV_PID" 2>/dev/null; rm -rf "$WORKDIR"' EXIT
sleep 1 # xev has no output to tell when it listens

# start PROGRAM TITLE: prints "MICROSECONDS_TO_MAPPED PEAK_KIB"
start() {
    local program=$1 title=$2 begin end line window pid hwm
    begin=${EPOCHREALTIME/./}
    (cd "$WORKDIR" && exec "$program") >/dev/null 2>&1 &
    pid=$!
    while :; do
        IFS= read -r -t 30 line <&"${XEV[0]}" || { echo "$program: no window mapped" >&2; kill "$pid"; exit 1; }
        [[ $line == MapNotify* ]] || continue
        end=${EPOCHREALTIME/./}
        IFS= read -r -t 30 line <&"${XEV[0]}"
        window=${line##*window }
        window=${window%%,*}
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$title" ] && break
    done
    sleep "$SETTLE"
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$((end - begin)) $hwm"
}

median() {
    sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# One untimed start of each fills the file cache.
start "$BUILD/Vantrel" Vantrel >/dev/null
start "$BUILD/bench/bench_bare_window" bench_bare_window >/dev/null

program_times=() program_peaks=() bare_times=() bare_peaks=()
for ((i = 1; i <= RUNS; i++)); do
    read -r t m < <(start "$BUILD/Vantrel" Vantrel)
    program_times+=("$t") program_peaks+=("$m")
    read -r t m < <(start "$BUILD/bench/bench_bare_window" bench_bare_window)
    bare_times+=("$t") bare_peaks+=("$m")
done

pt=$(printf '%s\n' "${program_times[@]}" | median)
bt=$(printf '%s\n' "${bare_times[@]}" | median)
pm=$(printf '%s\n' "${program_peaks[@]}" | median)
bm=$(printf '%s\n' "${bare_peaks[@]}" | median)
echo "Medians of $RUNS starts each:"
awk -v pt="$pt" -v bt="$bt" -v pm="$pm" -v bm="$bm" 'BEGIN {
    printf "%-26s %10s %12s %8s\n", "", "Vantrel", "bare window", "ratio"
    printf "%-26s %10.1f %12.1f %8.2f\n", "start to mapped (ms)", pt / 1000, bt / 1000, pt / bt
    printf "%-26s %10d %12d %8.2f\n", "peak resident (KiB)", pm, bm, pm / bm
}'
