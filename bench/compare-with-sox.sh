#!/usr/bin/env bash
# The command-line host against SoX on the same files, side by side:
#  - wall time of `bandreject process` on a 60 s stereo 48 kHz float WAV against `sox` copying
#    the same file without an effect (median of several runs, each to a new output file);
#  - peak memory (maximum resident set) of `bandreject process` on a 10 s and a 10 min file.
# Needs sox and GNU time (Debian packages sox and time).
#
# Usage: bench/compare-with-sox.sh [PATH-TO-bandreject]   (default: build/linux/bin/bandreject)
# RUNS=N sets the number of timed runs of each program (default 11).
set -euo pipefail

bandreject=${1:-build/linux/bin/bandreject}
runs=${RUNS:-11}
[ -x "$bandreject" ] || { echo "no program at $bandreject (build the linux preset first)" >&2; exit 2; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_wav() {  # seconds file
  sox -R -n -r 48000 -c 2 -e floating-point -b 32 "$2" synth "$1" whitenoise vol 0.5
}

# Milliseconds of wall time of one run of the command, its output removed before.
wall_ms() {  # output command...
  local output=$1
  shift
  rm -f "$output"
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

make_wav 60 "$work/60s.wav"
host=()
sox_copy=()
# Alternate the two programs so that both see the same state of the machine.
for ((i = 0; i < runs; i++)); do
  host+=("$(wall_ms "$work/host.wav" "$bandreject" process -q "$work/60s.wav" "$work/host.wav")")
  sox_copy+=("$(wall_ms "$work/sox.wav" sox "$work/60s.wav" "$work/sox.wav")")
done
host_ms=$(printf '%s\n' "${host[@]}" | median)
sox_ms=$(printf '%s\n' "${sox_copy[@]}" | median)
awk -v h="$host_ms" -v s="$sox_ms" 'BEGIN {
  printf "60 s stereo 48 kHz float WAV, median of wall times:\n"
  printf "  bandreject process  %8.1f ms\n  sox (copy)          %8.1f ms\n  ratio               %8.3f\n",
         h / 1000, s / 1000, h / s }'

peak_kb() {  # input
  /usr/bin/time -f %M "$bandreject" process -q "$1" "$work/peak.wav" 2>&1 >/dev/null | tail -n 1
}
make_wav 10 "$work/10s.wav"
make_wav 600 "$work/10min.wav"
rm -f "$work/60s.wav"
short_kb=$(peak_kb "$work/10s.wav")
long_kb=$(peak_kb "$work/10min.wav")
awk -v a="$short_kb" -v b="$long_kb" 'BEGIN {
  d = b - a; if (d < 0) d = -d
  printf "peak memory of bandreject process:\n  10 s file   %8d KB\n  10 min file %8d KB\n  difference  %8d KB\n", a, b, d }'
