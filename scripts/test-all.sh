#!/usr/bin/env bash
# Builds both builds and runs every test: the native suite plain, under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, each fuzz target briefly, and the Windows
# DLL's suite under Wine (its window tests, like the native ones, on X servers of their own).
# Ends with one summary line: "tests: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

presets=(linux linux-asan linux-tsan linux-fuzz windows)
jobs=$(nproc)

for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null || { echo "tests: 0 passed, 1 failed (configure $preset)"; exit 1; }
  cmake --build --preset "$preset" -j "$jobs" || { echo "tests: 0 passed, 1 failed (build $preset)"; exit 1; }
done

# One Wine prefix for the whole run, made once.
export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
fi
wineserver -w

passed=0
failed=0
log=$(mktemp)
for preset in "${presets[@]}"; do
  echo "== ctest --preset $preset"
  if [ "$preset" = windows ]; then
    wineserver -k 2>/dev/null || true
    ctest --preset "$preset" 2>&1 | tee "$log"
    wineserver -w
  else
    ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
  fi
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    continue
  fi
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
rm -f "$log"

echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
