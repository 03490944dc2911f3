#!/usr/bin/env bash
# Runs a command on an X server of its own: a fresh Xvfb on a display number that the server
# picks itself (so that tests running at once never share one), at 96 dots per inch, kept as
# it is when its clients come and go (-noreset). The command finds the server's process id in
# BANDREJECT_XVFB_PID.
set -uo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
if ! read -r number <"$dir/display"; then
  cat "$dir/log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$number" BANDREJECT_XVFB_PID=$server "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
