#!/usr/bin/env bash
# What `bandreject process --auto` removes and what it spares, on material made here: for each
# case a clean recording (espeak-ng's voice, sox's plucked chords over a pink floor), the
# interference alone (hum_bench: a mains hum drifting 49.95 to 50.05 Hz with 15 harmonics, odd
# ones the loudest, and a level's wobble; a buzz of 81 harmonics; a 60 Hz hum; a hum at 50.4 Hz;
# a 15734.26 Hz line whistle; or nothing) and their mix, 36 s of 48 kHz float WAV each.
#
# --auto runs on the mix; the notches it chose (analyze's suggestion, which is the same) then run
# on the interference alone and on the clean recording, at --auto's gain of exactly 1:
#  - hum down: the interference's energy in bands of +-(k x drift + 0.75) Hz around each of its
#    lines against what the bank left of it, after the first 2 s (where a notch is settling);
#  - level change and signal-to-distortion: the clean recording through the bank against itself;
#  - speed: --auto's wall time over that of a plain process with the same notches (median of
#    RUNS runs), on the mix and on a 10 min stereo file.
# Needs espeak-ng, sox and the linux preset's build (bandreject, hum_bench).
#
# Usage: bench/hum-removal.sh [BUILD-BIN]   (default: build/linux/bin); RUNS=N (default 5)
set -euo pipefail

bin=$(cd "${1:-build/linux/bin}" && pwd)
runs=${RUNS:-5}
bandreject=$bin/bandreject
hum_bench=$bin/hum_bench
for tool in "$bandreject" "$hum_bench"; do
  [ -x "$tool" ] || { echo "no program at $tool (build the linux preset first)" >&2; exit 2; }
done
for tool in sox espeak-ng; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
float=(-r 48000 -b 32 -e floating-point)
seconds=36

# The clean recordings.
espeak-ng -w a.wav "The quick brown fox jumps over the lazy dog. Then it rests for a while under the old oak tree."
espeak-ng -v en-us -w b.wav "Recording sessions often pick up hum from the mains. A good tool should find it and remove only that."
sox a.wav "${float[@]}" a48.wav
sox b.wav "${float[@]}" b48.wav
sox -n "${float[@]}" -c 1 pause.wav trim 0 0.6
sox a48.wav pause.wav b48.wav pause.wav a48.wav pause.wav b48.wav pause.wav a48.wav pause.wav b48.wav speech.wav
sox -n "${float[@]}" -c 1 pink.wav synth $((seconds + 4)) pinknoise vol 0.0003
sox -m speech.wav pink.wav "${float[@]}" voice.wav trim 0 $seconds gain -n -3
chords=()
for chord in "C3 E3 G3 C4" "A2 E3 A3 C4" "F2 C3 F3 A3" "G2 D3 G3 B3"; do
  set -- $chord
  sox -n "${float[@]}" -c 1 "chord-$1.wav" synth 2 pluck $1 pluck $2 pluck $3 pluck $4 fade 0 2 0.3
  chords+=("chord-$1.wav")
done
sox "${chords[@]}" bars.wav
sox bars.wav bars.wav bars.wav bars.wav bars.wav plucked.wav
sox -m plucked.wav pink.wav "${float[@]}" music.wav trim 0 $seconds gain -n -6
# A held organ note that swells in after 8 s and fades out 8 s before the end, and a voice.
sox -n "${float[@]}" -c 1 organ.wav synth 20 sine 261.63 sine 523.25 sine 784.88 sine 1046.5 \
  fade q 1.5 20 2 vol 0.05 pad 8 8
sox -m -v 1 music.wav -v 1 organ.wav -v 0.5 voice.wav "${float[@]}" held.wav
sox -n "${float[@]}" -c 1 silence.wav trim 0 $seconds
# One sentence alone, and silence as long: the voice rests on steady pitches, lines at even
# multiples of a fundamental near 50 Hz.
espeak-ng -w c.wav "The quick brown fox jumps over the lazy dog. This recording holds no hum at all, only a voice speaking slowly."
sox c.wav "${float[@]}" sentence.wav
sox sentence.wav "${float[@]}" sentence-silence.wav vol 0

# The interference.
"$hum_bench" hum hum50.wav $seconds 48000 50 15 0.05 -30 odd
"$hum_bench" hum buzz.wav $seconds 48000 50 81 0.02 -45 buzz
"$hum_bench" hum hum60.wav $seconds 48000 60 11 0.03 -36 odd
"$hum_bench" hum hum504.wav $seconds 48000 50.4 9 0.02 -35 odd
"$hum_bench" tone whistle.wav $seconds 48000 15734.26 -50

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
# The process options analyze suggests for a file; empty when it suggests nothing.
suggestion() {
  "$bandreject" analyze "$1" | sed -n '/^To remove the interference:/{n;p}' |
    sed "s/^ *bandreject process //; s/ $1 [^ ]*\$//"
}
# --auto's wall time over the plain run's with the same notches, median of the runs.
speed() {  # file options...
  local file=$1
  shift
  local auto plain
  auto=$(for _ in $(seq "$runs"); do wall_ms "$bandreject" process -q --auto "$file" auto-out.wav; done | median)
  plain=$(for _ in $(seq "$runs"); do wall_ms "$bandreject" process -q --gain 1 "$@" "$file" plain-out.wav; done | median)
  awk -v a="$auto" -v p="$plain" 'BEGIN { printf "%.2f (%d / %d ms)", a / p, a, p }'
}

printf '| case | hum down dB | level change dB | signal-to-distortion dB | speed ratio |\n'
printf '|---|---|---|---|---|\n'
run_case() {  # name clean interference mains harmonics drift
  local name=$1 clean=$2 interference=$3 mains=$4 harmonics=$5 drift=$6
  sox -m -v 1 "$clean" -v 1 "$interference" "${float[@]}" mix.wav
  "$bandreject" process -q --auto mix.wav auto.wav 2>auto.txt
  local options
  options=$(suggestion mix.wav)
  if [ -z "$options" ]; then
    local same=no
    cmp -s <(sox mix.wav -t f32 -) <(sox auto.wav -t f32 -) && same=yes
    printf '| %s | nothing found | same samples: %s | | |\n' "$name" "$same"
    return
  fi
  # shellcheck disable=SC2086
  "$bandreject" process -q --gain 1 --float $options "$interference" left.wav
  # shellcheck disable=SC2086
  "$bandreject" process -q --gain 1 --float $options "$clean" kept.wav
  read -r down level sdr < <("$hum_bench" measure "$mains" "$harmonics" "$drift" \
    "$interference" left.wav "$clean" kept.wav)
  # shellcheck disable=SC2086
  printf '| %s | %s | %s | %s | %s |\n' "$name" "$down" "$level" "$sdr" "$(speed mix.wav $options)"
}
run_case "voice + drifting 50 Hz hum, 15 harmonics" voice.wav hum50.wav 50 15 0.05
run_case "speech + buzz, 81 harmonics" voice.wav buzz.wav 50 81 0.02
run_case "music + 60 Hz hum, 11 harmonics" music.wav hum60.wav 60 11 0.03
run_case "voice + hum at 50.4 Hz" voice.wav hum504.wav 50.4 9 0.02
run_case "voice + 15734.26 Hz whistle" voice.wav whistle.wav 15734.26 1 0
run_case "music with a held note, voice" held.wav silence.wav 50 1 0
run_case "one sentence of speech" sentence.wav sentence-silence.wav 50 1 0

# Speed on a long file: 10 min 12 s of the voice with its hum, in both channels.
sox -m -v 1 voice.wav -v 1 hum50.wav "${float[@]}" take.wav
sox take.wav "${float[@]}" take-long.wav repeat 16
sox -M take-long.wav take-long.wav "${float[@]}" long.wav
# shellcheck disable=SC2046
printf '| 10 min stereo, voice + hum: --auto against the same notches | | | | %s |\n' \
  "$(speed long.wav $(suggestion long.wav))"
