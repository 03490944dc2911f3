# shellcheck shell=bash disable=SC2154  # work, editor: set by the sourcing test
# Sourced by the bandreject edit tests: their failure report, the preset's centre and the waits
# on the editor's windows. The test sets work (its folder, with edit.log) and editor (the
# editor's process) and BANDREJECT (the program).
fail() {
  echo "FAIL: $*" >&2
  cat "$work/edit.log" >&2 2>/dev/null
  exit 1
}
centre() { "$BANDREJECT" preset show --preset "$work/p.ini" --section S | awk '$1 == "CutOffFreq" { print $2 }'; }
# Waits up to 20 s for a command to succeed: the window answers in its own time, later on a
# loaded machine.
eventually() {
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
gone() { ! shown "$1"; }
running() { kill -0 "$editor" 2>/dev/null; }
stopped() { ! running; }
window=""
find_window() { window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1); [ -n "$window" ]; }
