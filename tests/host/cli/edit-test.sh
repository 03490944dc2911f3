#!/usr/bin/env bash
# bandreject edit as a user runs it, on the display the test runs on: the centre typed into the
# settings window and saved with the Save button (real pointer and keys, xdotool); a second
# change, then Close, which asks: Escape keeps the window, No closes it without saving. Without
# a display the command says so in one line. Environment: BANDREJECT (the program).
set -uo pipefail
work=$(mktemp -d)
editor=""
trap '[ -z "$editor" ] || kill "$editor" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=SCRIPTDIR/edit-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/edit-helpers.sh"
centre_is() { [ "$(centre)" = "$1" ]; }

"$BANDREJECT" preset save --center 1000 --preset "$work/p.ini" --section S || fail "cannot make the preset"

message=$(env -u DISPLAY "$BANDREJECT" edit --preset "$work/p.ini" --section S 2>&1)
status=$?
[ "$status" = 1 ] || fail "without a display: exit status $status"
[ "$(wc -l <<<"$message")" = 1 ] || fail "without a display: not one line: $message"
grep -q "display" <<<"$message" || fail "without a display: $message"

"$BANDREJECT" edit --preset "$work/p.ini" --section S >"$work/edit.log" 2>&1 &
editor=$!
eventually find_window "bandreject edit" || fail "no window"

# The centre edit at (75, 167)-(133, 187) of the settings window; Save and Close below it.
xdotool mousemove --window "$window" 100 176 click 1 key ctrl+a type 2000
eventually shown '^\*.*bandreject edit' || fail "the title shows no change"
centre_is 1000 || fail "written before Save"
xdotool mousemove --window "$window" 380 210 click 1
eventually centre_is 2000 || fail "Save did not store the centre: $(centre)"

xdotool mousemove --window "$window" 100 176 click 1 key ctrl+a type 3000
eventually shown '^\*.*bandreject edit' || fail "the title shows no change"
xdotool mousemove --window "$window" 480 210 click 1
eventually shown '^BandReject$' || fail "Close asked nothing"
xdotool key Escape
eventually gone '^BandReject$' || fail "Escape did not close the question"
running || fail "Escape closed the window"
xdotool mousemove --window "$window" 480 210 click 1
eventually shown '^BandReject$' || fail "Close asked nothing the second time"
# Yes, No, Cancel: Tab to No.
xdotool key Tab Return
eventually stopped || fail "No did not close the window"
wait "$editor"
status=$?
editor=""
[ "$status" = 0 ] || fail "exit status $status"
[ "$(centre)" = 2000 ] || fail "closing without saving wrote $(centre)"
echo PASS
