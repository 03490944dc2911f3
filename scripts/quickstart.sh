#!/usr/bin/env bash
# From a fresh Debian machine: installs what is needed, builds the native library and the
# bandreject command, and runs the main job on the built-in example: a voice-like sound with a
# 1 kHz whistle, filtered with a notch at 1 kHz, and draws the notch's response chart.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"

bandreject=./build/linux/bin/bandreject
out=build/example
mkdir -p "$out"
"$bandreject" info
"$bandreject" example "$out/whistle.wav"
"$bandreject" process --center 1000 --bandwidth 200 "$out/whistle.wav" "$out/clean.wav"
"$bandreject" response --center 1000 --bandwidth 200 --png "$out/response.png"
echo "wrote $out/whistle.wav (the example), $out/clean.wav (filtered at 1000 Hz, 200 Hz wide)"
echo "and $out/response.png (the filter's frequency response)"
