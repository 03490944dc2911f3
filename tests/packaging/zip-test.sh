#!/usr/bin/env bash
# Makes the Windows archive from a build tree, opens it, and loads the DLL from it under Wine
# with a host that calls PlugInInfo.
#   zip-test.sh BUILD HOST OBJDUMP
# BUILD is the build tree (its CPackConfig.cmake), HOST the archive_host program, OBJDUMP the
# toolchain's objdump. The caller sets WINEPREFIX.
set -euo pipefail
build=$1 host=$2 objdump=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
archive="$work/out/bandreject-$version-win32.zip"
[ -f "$archive" ] || fail "no $archive"

mkdir "$work/open"
(cd "$work/open" && cmake -E tar xf "$archive")
top="$work/open/bandreject-$version-win32"
(cd "$top" && find . -type f | sort) | tee "$work/contents"
expected='./BandReject.dll
./LICENSE.txt
./README.txt
./THIRD-PARTY.txt
./include/bandreject/bandreject.h
./include/bandreject/records.h'
[ "$(cat "$work/contents")" = "$expected" ] || fail "the archive holds other files"
grep -qF "bandreject $version for Windows" "$top/README.txt" || fail "the README names another version"
cmp "$top/LICENSE.txt" "$(dirname "$0")/../../LICENSE" || fail "the license is not the project's"
# The README tells of every export the header declares.
for export in $(sed -n 's/^BANDREJECT_API .* BANDREJECT_CALL \([A-Za-z]*\)(.*/\1/p' \
  "$top/include/bandreject/bandreject.h"); do
  grep -qE "^  $export " "$top/README.txt" || fail "the README does not tell of $export"
done

# The DLL needs only Windows' own DLLs, those its README names.
"$objdump" -p "$top/BandReject.dll" | sed -n 's/^\s*DLL Name: \(.*\)\.[Dd][Ll][Ll]$/\1/p' >"$work/imports"
[ -s "$work/imports" ] || fail "no imports read from the DLL"
while read -r dll; do
  grep -qiw -- "$dll" "$top/README.txt" || fail "the DLL needs $dll.dll, which the README does not name"
done <"$work/imports"

# Nothing but the archive's folder: the DLL must bring all it needs but Windows' own DLLs.
wine "$host" "$(winepath -w "$top/BandReject.dll")"
