#!/usr/bin/env bash
# The program and the plug-in library load the window system, Cairo and the fonts only when a
# window or a picture is made: none of them is among the libraries loaded with either.
# Arguments: the program, the plug-in library.
set -u
status=0
for binary in "$@"; do
  loaded=$(ldd "$binary") || { echo "ldd failed on $binary"; exit 1; }
  found=$(grep -oE 'lib(cairo|X11|xcb|fontconfig|pixman-1|freetype|bandreject_windows)[^ ]*' <<<"$loaded")
  if [ -n "$found" ]; then
    echo "$binary loads: $found"
    status=1
  fi
done
exit $status
