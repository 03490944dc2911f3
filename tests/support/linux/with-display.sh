#!/usr/bin/env bash
# Runs a command on an X server of its own: a fresh Xvfb on a display number that the server
# picks itself (so that tests running at once never share one), at 96 dots per inch, kept as
# it is when its clients come and go (-noreset). The command finds the server's process id in
# BANDREJECT_XVFB_PID. Options before the command: --window-manager NAME runs that window
# manager (openbox, say) on the server too, which has taken it over when the command starts;
# --screen WIDTHxHEIGHT gives the screen another size than 1024x768.
set -uo pipefail
dir=$(mktemp -d)
server=""
command=""
manager=""
window_manager=""
screen=1024x768
while [ $# -gt 0 ]; do
  case "$1" in
    --window-manager) window_manager=$2 ;;
    --screen) screen=$2 ;;
    *) break ;;
  esac
  shift 2
done
# The command, the manager and the server go with this script, however it ends (a test's time
# limit kills it): the command runs in the background so that a signal is taken at once.
trap '[ -z "$command" ] || kill "$command" 2>/dev/null; [ -z "$manager" ] || kill "$manager" 2>/dev/null; [ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -dpi 96 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
if ! read -r number <"$dir/display"; then
  cat "$dir/log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
if [ -n "$window_manager" ]; then
  DISPLAY=":$number" HOME="$dir" "$window_manager" >"$dir/manager.log" 2>&1 &
  manager=$!
  # A manager that follows EWMH names its check window on the root once it manages the screen.
  for _ in $(seq 200); do
    DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  if ! DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    cat "$dir/manager.log" >&2
    echo "$window_manager did not start" >&2
    exit 1
  fi
fi
DISPLAY=":$number" BANDREJECT_XVFB_PID=$server "$@" &
command=$!
wait "$command"
status=$?
command=""
[ -z "$manager" ] || kill "$manager" 2>/dev/null
manager=""
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=""
exit $status
