#!/usr/bin/env bash
# Runs the plug-ins in real hosts from Debian and checks what the hosts make of them.
#   host-test.sh lv2apply CHANNELS RATE CENTER WIDTH DRY    output equals the command-line host's
#   host-test.sh sox CHANNELS RATE CENTER WIDTH DRY         SoX's ladspa effect, likewise
#   host-test.sh applyplugin CHANNELS RATE CENTER WIDTH DRY ladspa-sdk's host, 16-bit files
#   host-test.sh analyseplugin                              LADSPA ports, ranges and hints
#   host-test.sh lv2info                                    LV2 ports, ranges and properties
#   host-test.sh sord_validate                              the bundle's data against the LV2 schemas
#   host-test.sh readme_lv2_path README BUILD BUNDLE_TESTS  installed as the README says, found
#                                                           through its LV2_PATH, units included
# The caller sets LV2_PATH and LADSPA_PATH to the build tree's plug-in folders, BANDREJECT to
# the command-line host, COMPARE to the compare_audio tool and LV2_SCHEMAS to the folder of the installed LV2 schema data;
# HOST_PRELOAD, if set, is preloaded into each host (the sanitizers' run times).
set -euo pipefail

# Runs a host that loads the plug-ins.
host() { LD_PRELOAD="${HOST_PRELOAD:-}" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A second of noise in the given format; a tone alone would hide a wrong history.
make_input() {
  local channels=$1 rate=$2 bits=$3
  local encoding=(-e floating-point)
  [ "$bits" = 16 ] && encoding=(-e signed-integer)
  sox -R -n -r "$rate" -c "$channels" -b "$bits" "${encoding[@]}" "$work/in.wav" \
    synth 1 whitenoise vol 0.5
}

# The command-line host's output for the input: the stream path of the library for whole
# hertz, its own copy of the filter for fractions of a hertz.
reference() {
  local center=$1 width=$2 dry=$3
  "$BANDREJECT" process -q --notch "$center:$width" --gain "$dry" --float \
    "$work/in.wav" "$work/reference.wav"
}

ladspa_label() { [ "$1" = 1 ] && echo bandreject_mono || echo bandreject_stereo; }

case "$1" in
  lv2apply)
    channels=$2 rate=$3 center=$4 width=$5 dry=$6
    make_input "$channels" "$rate" 32
    uri=urn:bandreject:lv2:mono
    [ "$channels" = 2 ] && uri=urn:bandreject:lv2:stereo
    host lv2apply -c center "$center" -c width "$width" -c dry "$dry" \
      -i "$work/in.wav" -o "$work/out.wav" "$uri"
    reference "$center" "$width" "$dry"
    "$COMPARE" "$work/out.wav" "$work/reference.wav" 0
    ;;
  sox)
    channels=$2 rate=$3 center=$4 width=$5 dry=$6
    make_input "$channels" "$rate" 32
    # SoX carries samples as 32-bit integers between its effects: equal to a few parts in 1e8.
    host sox "$work/in.wav" -b 32 -e floating-point "$work/out.wav" \
      ladspa bandreject_ladspa "$(ladspa_label "$channels")" "$center" "$width" "$dry"
    reference "$center" "$width" "$dry"
    "$COMPARE" "$work/out.wav" "$work/reference.wav" 1e-7
    ;;
  applyplugin)
    channels=$2 rate=$3 center=$4 width=$5 dry=$6
    make_input "$channels" "$rate" 16
    host applyplugin "$work/in.wav" "$work/out.wav" bandreject_ladspa.so \
      "$(ladspa_label "$channels")" "$center" "$width" "$dry" >/dev/null
    # The host rounds its output to 16 bits: within 1.5 steps of the float reference.
    reference "$center" "$width" "$dry"
    "$COMPARE" "$work/out.wav" "$work/reference.wav" 4.6e-5
    ;;
  analyseplugin)
    host analyseplugin bandreject_ladspa >"$work/report"
    cat "$work/report"
    for expected in \
      'Plugin Label: "bandreject_mono"' 'Plugin Label: "bandreject_stereo"' \
      'Environment: Normal or Hard Real-Time' \
      'Maker: "The bandreject project"' 'Copyright: "MIT"' \
      '"Center Freq" input, control, 30 to 20000, default 774.597, logarithmic' \
      '"Band Width" input, control, 1 to 5000, default 440' \
      '"Dry Out" input, control, 0 to 1, default 1' \
      '"Input" input, audio' '"Output" output, audio' \
      '"Input L" input, audio' '"Input R" input, audio' \
      '"Output L" output, audio' '"Output R" output, audio'; do
      grep -qF -- "$expected" "$work/report" || { echo "missing: $expected"; exit 1; }
    done
    # The filter takes fractions of a hertz: no control is an integer.
    if grep -qF ', integer' "$work/report"; then echo "an integer control"; exit 1; fi
    # SoX finds the plug-in and fills every control from its defaults.
    make_input 1 44100 32
    host sox "$work/in.wav" "$work/out.wav" ladspa bandreject_ladspa bandreject_mono
    ;;
  lv2info)
    # port_has PORT TEXT...: the lines of port PORT in lv2info's report include every TEXT.
    port_has() {
      local port=$1
      shift
      awk -v p="Port $port:" '$0 ~ "^\tPort " { on = ($1 " " $2 == p) } on' \
        "$work/report" >"$work/port"
      for text in "$@"; do
        grep -qF -- "$text" "$work/port" || { echo "port $port lacks: $text"; exit 1; }
      done
    }
    for kind in mono stereo; do
      host lv2info "urn:bandreject:lv2:$kind" >"$work/report"
      cat "$work/report"
      grep -qF 'Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable' "$work/report"
      # The factory presets, as hosts list them.
      for preset in 'Mains hum 50 Hz' 'Mains hum 60 Hz' 'Test tone 1 kHz' 'Monitor whistle 15.7 kHz'; do
        grep -qE "^\s+$preset$" "$work/report" || { echo "no preset $preset"; exit 1; }
      done
      port_has 0 'Symbol:      center' 'Name:        Center Freq' 'Minimum:     30.000000' \
        'Maximum:     20000.000000' 'Default:     1000.000000' 'port-props#logarithmic'
      port_has 1 'Symbol:      width' 'Name:        Band Width' 'Minimum:     1.000000' \
        'Maximum:     5000.000000' 'Default:     400.000000'
      if grep -qF 'lv2core#integer' "$work/report"; then echo "an integer port"; exit 1; fi
      port_has 2 'Symbol:      dry' 'Name:        Dry Out' 'Minimum:     0.000000' \
        'Maximum:     1.000000' 'Default:     1.000000'
    done
    port_has 6 'lv2core#AudioPort' 'lv2core#OutputPort' 'Symbol:      out_r'
    ;;
  sord_validate)
    bundle=$(echo "$LV2_PATH" | cut -d: -f1)/bandreject.lv2
    schemas=()
    for schema in core units port-props presets options ui schemas; do
      schemas+=("$LV2_SCHEMAS/$schema.lv2"/*.ttl)
    done
    status=0
    sord_validate "${schemas[@]}" "$bundle"/*.ttl >"$work/report" 2>&1 || status=$?
    cat "$work/report"
    [ "$status" = 0 ] && grep -q 'Found 0 errors' "$work/report"
    ;;
  readme_lv2_path)
    readme=$2 build=$3 bundle_tests=$4
    # The README's own line, run as a user would after installing into ~/.local.
    setting=$(grep -m1 '^export LV2_PATH=' "$readme")
    echo "$setting"
    export HOME="$work/home"
    cmake --install "$build" --prefix "$HOME/.local" >/dev/null
    eval "$setting"
    host lv2info urn:bandreject:lv2:mono >"$work/report"
    cat "$work/report"
    grep -qE "^\s+Bundle: +file://$HOME/.local/lib/lv2/bandreject.lv2/$" "$work/report"
    grep -qE '^\s+Class: +Filter Plugin$' "$work/report"
    "$bundle_tests" --gtest_filter='*Units*'
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
