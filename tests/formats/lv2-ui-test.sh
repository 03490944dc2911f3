#!/usr/bin/env bash
# The LV2 user interface in a real host: jalv.gtk3 on a dummy JACK server, on the display the
# test runs on (tests/support/linux/with-display.sh gives it one). A 440 Hz tone goes through
# the mono plug-in; the window is saved as a screenshot; then 440 is typed into the centre's
# edit box with real keys (xdotool), which must notch the tone out, and the Dry Out thumb is
# dragged to the bottom with the real pointer, which must turn the output silent.
# Environment: LV2_PATH, SCREENSHOT (the program), OUT (the screenshot's file).
set -uo pipefail
work=$(mktemp -d)
server=""
clients=()
# Ends the processes, the clients before their server (a client whose server went first may
# hang on exit), each killed outright when it does not end within two seconds.
stop() {
  for pid in "$@"; do kill "$pid" 2>/dev/null; done
  for _ in $(seq 20); do
    kill -0 "$@" 2>/dev/null || break
    sleep 0.1
  done
  for pid in "$@"; do kill -9 "$pid" 2>/dev/null; done
  wait "$@" 2>/dev/null
}
cleanup() {
  [ ${#clients[@]} -eq 0 ] || stop "${clients[@]}"
  [ -z "$server" ] || stop "$server"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "== $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}

export JACK_DEFAULT_SERVER="bandreject-ui-test-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
server=$!
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"

jalv.gtk3 --jack-name br urn:bandreject:lv2:mono >"$work/jalv.log" 2>&1 &
clients+=($!)
jack_metro -n tone -f 440 -A 0.5 -D 90 -b 600 >"$work/metro.log" 2>&1 &
clients+=($!)
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name "Band Reject Filter" 2>/dev/null | head -n 1)
  if [ -n "$window" ] && jack_lsp 2>/dev/null | grep -q '^br:in$' &&
     jack_lsp 2>/dev/null | grep -q '^tone:'; then
    break
  fi
  sleep 0.1
done
[ -n "$window" ] || fail "jalv.gtk3 showed no window"
grep -q "urn:bandreject:lv2:ui" "$work/jalv.log" || fail "jalv.gtk3 did not load the plug-in's UI"
jack_connect tone:600_bpm br:in || fail "cannot connect the tone"

# The settings window inside jalv's window: its chart shows the curve once painted.
sleep 0.5
"$SCREENSHOT" "$window" "$OUT" || fail "no screenshot"

level() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
jack_rec -f "$work/before.wav" -d 1 br:out >"$work/rec.log" 2>&1 || fail "cannot record"
before=$(level "$work/before.wav")

# The settings window sits below jalv's menu bar: find its place in the host's window.
read -r x y < <(xwininfo -tree -id "$window" | awk '/555x/ && $1 ~ /^0x/ {
  split($NF, a, "+"); print a[2], a[3]; exit }')
[ -n "${x:-}" ] || fail "the settings window is not inside jalv's window"
# The centre's edit box at (75, 167)-(133, 187) of the settings window: 440 Hz typed there.
timeout 10 xdotool mousemove --window "$window" $((x + 100)) $((y + 176)) click 1 key ctrl+a \
  type 440 || fail "xdotool could not type"
sleep 0.3
jack_rec -f "$work/typed.wav" -d 1 br:out >>"$work/rec.log" 2>&1 || fail "cannot record"
typed=$(level "$work/typed.wav")

# Dry Out's thumb: the slider at (23, 15) in the window, its thumb's centre 14 and 13 further.
thumb_x=$((x + 37)) thumb_y=$((y + 28))
timeout 10 xdotool mousemove --window "$window" "$thumb_x" "$thumb_y" mousedown 1 \
  mousemove --window "$window" "$thumb_x" $((thumb_y + 40)) \
  mousemove --window "$window" "$thumb_x" $((thumb_y + 100)) \
  mousemove --window "$window" "$thumb_x" $((thumb_y + 160)) mouseup 1 ||
  fail "xdotool could not drag"
sleep 0.3
jack_rec -f "$work/after.wav" -d 1 br:out >>"$work/rec.log" 2>&1 || fail "cannot record"
after=$(level "$work/after.wav")

echo "output RMS before: $before, with the centre typed as 440 Hz: $typed, Dry Out at 0%: $after"
awk -v b="$before" 'BEGIN { exit !(b > 0.1) }' || fail "the tone did not pass at first"
awk -v b="$before" -v t="$typed" 'BEGIN { exit !(t < b / 5) }' ||
  fail "the centre typed as 440 Hz did not notch the 440 Hz tone out"
awk -v a="$after" 'BEGIN { exit !(a < 0.0001) }' || fail "Dry Out at 0% did not silence the output"
echo "PASS"
