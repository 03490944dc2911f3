#!/usr/bin/env bash
# Runs a command on an X server of its own: a fresh Xvfb on a display number that the server
# picks itself (so that tests running at once never share one), at 96 dots per inch, kept as
# it is when its clients come and go (-noreset). The command finds the server's process id in
# BANDREJECT_XVFB_PID.
set -uo pipefail
dir=$(mktemp -d)
server=""
command=""
# The command and the server go with this script, however it ends (a test's time limit kills
# it): the command runs in the background so that a signal is taken at once.
trap '[ -z "$command" ] || kill "$command" 2>/dev/null; [ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
if ! read -r number <"$dir/display"; then
  cat "$dir/log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$number" BANDREJECT_XVFB_PID=$server "$@" &
command=$!
wait "$command"
status=$?
command=""
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=""
exit $status
