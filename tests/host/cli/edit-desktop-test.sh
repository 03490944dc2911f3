#!/usr/bin/env bash
# bandreject edit under a real window manager (tests/support/linux/with-display.sh
# --window-manager openbox): what the manager reads of its windows (xprop), the size it keeps,
# the question centred on the window, closing through the manager (Alt+F4, which sends
# WM_DELETE_WINDOW) with and without changes, and one signal ending it, with and without changes.
# Environment: BANDREJECT (the program).
set -uo pipefail
work=$(mktemp -d)
editor=""
trap '[ -z "$editor" ] || kill -KILL "$editor" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=SCRIPTDIR/edit-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/edit-helpers.sh"

# Starts edit on the preset, and finds its window. A background job of a script starts with
# SIGINT ignored, as a terminal's foreground job does not: give it the default back.
start() {
  env --default-signal=INT "$BANDREJECT" edit --preset "$work/p.ini" --section S >"$work/edit.log" 2>&1 &
  editor=$!
  eventually find_window "bandreject edit$" || fail "no window"
  edit_window=$window
}
# Types a new centre; the title shows that it is not saved.
change() {
  xdotool mousemove --window "$edit_window" 100 176 click 1 key ctrl+a type "$1"
  eventually shown '^\*.*bandreject edit' || fail "the title shows no change"
}
# Waits for edit to end and gives its exit status.
finish() {
  eventually stopped || fail "edit did not end"
  wait "$editor"
  status=$?
  editor=""
}
# property WINDOW NAME PATTERN: xprop shows the property matching the pattern (grep -E).
property() {
  xprop -id "$1" "$2" | grep -Eq -- "$3" || fail "window $1: $2 is '$(xprop -id "$1" "$2")', not /$3/"
}
# The window's geometry on the screen as X Y WIDTH HEIGHT.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

"$BANDREJECT" preset save --center 1000 --preset "$work/p.ini" --section S || fail "cannot make the preset"

start
# 317 x 122 dialog units of the settings window with the row of buttons under it, at 96 dpi.
host=$(hostname)
while read -r name pattern; do
  property "$edit_window" "$name" "$pattern"
done <<EOF
WM_CLASS = "bandreject", "Bandreject"$
_NET_WM_PID = $editor$
WM_CLIENT_MACHINE = "$host"$
WM_HINTS accepts input or input focus: True
WM_NORMAL_HINTS minimum size: 555 by 231
WM_NORMAL_HINTS maximum size: 555 by 231
WM_PROTOCOLS WM_DELETE_WINDOW
EOF
# The manager keeps the size it was given.
xdotool windowsize "$edit_window" 900 500
xdotool windowsize "$edit_window" 300 120
sleep 0.3
read -r ex ey ew eh <<<"$(geometry "$edit_window")"
[ "$ew x $eh" = "555 x 231" ] || fail "resized to $ew x $eh"

# Closing through the manager asks about a change; the question is a dialog of the edit window's,
# centred on it and fixed in size.
change 2000
xdotool windowactivate --sync "$edit_window" key alt+F4
eventually find_window '^BandReject$' || fail "closing through the manager asked nothing"
box=$window
while read -r name pattern; do
  property "$box" "$name" "$pattern"
done <<EOF
_NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_DIALOG$
WM_TRANSIENT_FOR window id # $(printf '0x%x' "$edit_window")$
WM_CLASS = "bandreject", "Bandreject"$
_NET_WM_PID = $editor$
WM_HINTS accepts input or input focus: True
WM_NORMAL_HINTS minimum size: ([0-9]+) by ([0-9]+)
WM_PROTOCOLS WM_DELETE_WINDOW
EOF
read -r bx by bw bh <<<"$(geometry "$box")"
xprop -id "$box" WM_NORMAL_HINTS | grep -q "maximum size: $bw by $bh" || fail "the question's size is not fixed at $bw x $bh"
dx=$((bx + bw / 2 - ex - ew / 2))
dy=$((by + bh / 2 - ey - eh / 2))
[ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || fail "the question is $dx, $dy off the window's centre"
# Closing the question through the manager cancels it; the window stays.
xdotool windowactivate --sync "$box" key alt+F4
eventually gone '^BandReject$' || fail "the question did not close"
kill -0 "$editor" || fail "cancelling the question closed the window"
# Asked again: No closes without saving.
xdotool windowactivate --sync "$edit_window" key alt+F4
eventually shown '^BandReject$' || fail "closing through the manager asked nothing the second time"
xdotool key Tab Return
finish
[ "$status" = 0 ] || fail "closed without saving: exit status $status"
[ "$(centre)" = 1000 ] || fail "closing without saving wrote $(centre)"

# Without changes, closing through the manager asks nothing.
start
xdotool windowactivate --sync "$edit_window" key alt+F4
finish
[ "$status" = 0 ] || fail "closed unchanged: exit status $status"

# One signal ends edit, with a change or without; a change is not saved, and it says so.
for signal in INT TERM HUP; do
  for changed in no yes; do
    start
    [ "$changed" = no ] || change 3000
    kill -s "$signal" "$editor"
    finish
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" = "$expected" ] || fail "SIG$signal, changed $changed: exit status $status, not $expected"
    [ "$(centre)" = 1000 ] || fail "SIG$signal wrote $(centre)"
    if [ "$changed" = yes ]; then
      grep -q "not saved" "$work/edit.log" || fail "SIG$signal: no word of the unsaved change"
    else
      ! grep -q "not saved" "$work/edit.log" || fail "SIG$signal: unsaved change reported without one"
    fi
  done
done
echo PASS
