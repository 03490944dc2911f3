#!/usr/bin/env bash
# Makes the Debian package from a build tree, unpacks it into a scratch root and uses it from
# there as a user and a host developer would; then lets lintian check it.
#   deb-test.sh BUILD REFERENCE
# BUILD is the build tree (its CPackConfig.cmake), REFERENCE its own bandreject program, whose
# output the packaged one must match.
set -euo pipefail
build=$1 reference=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/bandreject_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"
dpkg-deb -I "$deb"

# The dependencies are those dpkg-shlibdeps found in the binaries.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libsndfile1 libcairo2; do
  grep -qF ", $package (" <<<", $depends" || fail "Depends lacks $package: $depends"
done

# The folders hosts, the loader, man and bash-completion search.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for path in ./usr/bin/bandreject \
  "./usr/lib/$multiarch/libbandreject.so" "./usr/lib/$multiarch/libbandreject_windows.so" \
  "./usr/lib/$multiarch/libbandreject_settings_window.so" \
  "./usr/lib/$multiarch/libbandreject_cli_pictures.so" \
  "./usr/lib/$multiarch/pkgconfig/bandreject.pc" \
  ./usr/include/bandreject/bandreject.h ./usr/include/bandreject/records.h \
  ./usr/lib/lv2/bandreject.lv2/manifest.ttl ./usr/lib/lv2/bandreject.lv2/bandreject.so \
  ./usr/lib/lv2/bandreject.lv2/presets.ttl ./usr/lib/ladspa/bandreject_ladspa.so \
  ./usr/share/man/man1/bandreject.1.gz ./usr/share/bash-completion/completions/bandreject \
  ./usr/share/doc/bandreject/copyright ./usr/share/doc/bandreject/changelog.gz; do
  grep -qxF -- "$path" "$work/contents" || fail "the package lacks $path"
done

root="$work/root"
dpkg -x "$deb" "$root"
program="$root/usr/bin/bandreject"

# One version everywhere: the package's, the program's, the pkg-config file's, the changelog's.
[ "$("$program" --version)" = "bandreject $version" ] || fail "--version: $("$program" --version)"
zcat "$root/usr/share/doc/bandreject/changelog.gz" | head -n 1 | grep -qF "bandreject ($version)" ||
  fail "the changelog's newest entry is not $version"
zcat "$root/usr/share/man/man1/bandreject.1.gz" | grep -q "^\.TH BANDREJECT 1 .* \"bandreject $version\"" ||
  fail "the manual page names another version"

# The program finds its library in the installed tree.
"$program" info | tee "$work/info"
grep -qxF "library:    $root/usr/bin/../lib/$multiarch/libbandreject.so" "$work/info" ||
  fail "info did not load the packaged library"

# It filters the example as the build tree's program does, bit for bit.
"$program" example "$work/whistle.wav"
"$program" process -q --center 1000 --bandwidth 200 "$work/whistle.wav" "$work/clean.wav"
"$reference" process -q --center 1000 --bandwidth 200 "$work/whistle.wav" "$work/reference.wav"
cmp "$work/clean.wav" "$work/reference.wav" || fail "the packaged program filters differently"
# It draws with the packaged library of its pictures, loaded from the installed tree.
"$program" response --png "$work/chart.png" >/dev/null || fail "the packaged program cannot draw"
[ -s "$work/chart.png" ] || fail "response --png wrote no chart"

# LV2 hosts find the bundle with its presets beside the system's vocabularies.
LV2_PATH="$root/usr/lib/lv2:/usr/lib/lv2" lv2info urn:bandreject:lv2:mono >"$work/lv2info"
cat "$work/lv2info"
grep -qE "^\s+Bundle: +file://$root/usr/lib/lv2/bandreject.lv2/$" "$work/lv2info" ||
  fail "lv2info did not use the packaged bundle"
grep -qE '^\s+Class: +Filter Plugin$' "$work/lv2info" || fail "lv2info: not a filter"
grep -qF 'Mains hum 50 Hz' "$work/lv2info" || fail "lv2info shows no presets"
LADSPA_PATH="$root/usr/lib/ladspa" analyseplugin bandreject_ladspa | grep -qF 'bandreject_mono' ||
  fail "the LADSPA object does not load"

# A host builds against the header and the pkg-config file and calls the library.
export PKG_CONFIG_PATH="$root/usr/lib/$multiarch/pkgconfig"
[ "$(pkg-config --modversion bandreject)" = "$version" ] || fail "pkg-config version"
# The example host the package carries builds that way and filters through the library.
example="$root/usr/share/doc/bandreject/examples/host.c"
[ -f "$example" ] || fail "the package lacks the example host"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -o "$work/host" "$example" \
  $(pkg-config --cflags --libs bandreject) -lm -Wl,-rpath-link,"$root/usr/lib/$multiarch"
LD_LIBRARY_PATH="$root/usr/lib/$multiarch" "$work/host" | tee "$work/host.out"
# The hum goes (0.5 down to below 0.001), the tone stays.
grep -qE '^50 Hz: 0\.5000 before, 0\.000[0-9] after$' "$work/host.out" ||
  fail "the example host did not remove the hum"
grep -qxF '1000 Hz: 0.2500 before, 0.2500 after' "$work/host.out" ||
  fail "the example host changed the tone"

# The manual page renders without a warning; the completion is valid bash.
zcat "$root/usr/share/man/man1/bandreject.1.gz" | groff -ww -man -Tutf8 -z 2>"$work/groff"
[ ! -s "$work/groff" ] || { cat "$work/groff"; fail "groff warns about the manual page"; }
bash -n "$root/usr/share/bash-completion/completions/bandreject"

# Lintian: no error and no warning (what is meant so is overridden, with its reason, in
# packaging/debian/lintian-overrides; the notes are printed).
status=0
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian" || true
[ "$status" = 0 ] || fail "lintian reports errors or warnings"
# Nor does cpack warn (of libraries without a soname version, say).
! grep -q 'Warning' "$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack warns"; }
echo "the package $deb works"
