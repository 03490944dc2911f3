#!/usr/bin/env bash
# A .wav output past 4 GiB, made for real: 1 h of 10 channels at 48 kHz in 32-bit float would
# be 6.9 GB; this streams 4.4 GB (110 million frames of 10 channels of silence) as an AU
# stream of unknown length through `bandreject process - out.wav`, so the output must be RF64,
# then reads it back through `bandreject process out.wav -t au -` and counts the frames. A
# plain WAV's 32-bit sizes would wrap and a reader would see about a tenth of it. Needs 4.5 GB
# of free space in TMPDIR (or /tmp) and takes a minute or so.
#
# Usage: bench/wav-past-4gib.sh [PATH-TO-bandreject]   (default: build/linux/bin/bandreject)
set -euo pipefail

bandreject=${1:-build/linux/bin/bandreject}
[ -x "$bandreject" ] || { echo "no program at $bandreject (build the linux preset first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames=110000000
channels=10
bytes=$((frames * channels * 4))

# An AU header: ".snd", data offset 24, size unknown (0xffffffff), 32-bit float, 48000 Hz,
# 10 channels, all big-endian; then the samples, zeros.
au_stream() {
  printf '.snd\000\000\000\030\377\377\377\377\000\000\000\006\000\000\273\200\000\000\000\012'
  head -c "$bytes" /dev/zero
}

start=$(date +%s%N)
au_stream | "$bandreject" process -q --gain 1 - "$work/out.wav"
end=$(date +%s%N)
size=$(stat -c %s "$work/out.wav")
kind=$(head -c 4 "$work/out.wav")
read_back=$("$bandreject" process -q "$work/out.wav" -t au - | wc -c)
read_frames=$(((read_back - 24) / (channels * 4)))
awk -v ms=$(((end - start) / 1000000)) -v s="$size" -v k="$kind" -v f="$frames" -v r="$read_frames" 'BEGIN {
  printf "wrote %.2f GB as %s in %.1f s (%.0f MB/s)\n", s / 1e9, k, ms / 1000, s / 1e6 / (ms / 1000)
  printf "frames written %d, read back %d: %s\n", f, r, (f == r && k == "RF64") ? "right" : "WRONG"
  exit !(f == r && k == "RF64") }'
