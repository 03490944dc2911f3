#!/usr/bin/env bash
# Runs a Windows test program under Wine on an X server of its own (with-display.sh). Wine's
# processes of one prefix share one server process (wineserver) and one desktop, which shows on
# the display of the process that started them; so the test waits for the prefix's server of
# earlier tests to end, and starts a fresh one on its own display. CTest runs it alone
# (RUN_SERIAL), so that no other test joins that server meanwhile.
set -uo pipefail
wineserver -w
exec bash "$(dirname "$0")/with-display.sh" wine "$@"
