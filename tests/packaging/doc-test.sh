#!/usr/bin/env bash
# Checks the manual page and the bash completion of the bandreject command.
#   doc-test.sh man          the page passes mandoc's and groff's checks without a warning
#   doc-test.sh completion   the completion offers commands, options and the right files
# The caller sets BANDREJECT to the program, MAN_PAGE to the built page, COMPLETION to the
# completion file and README to the README.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

case "$1" in
  man)
    mandoc -T lint -W warning "$MAN_PAGE" || fail "mandoc warns about the page"
    groff -ww -man -Tutf8 -z "$MAN_PAGE" 2>"$work/groff"
    [ ! -s "$work/groff" ] || { cat "$work/groff"; fail "groff warns about the page"; }
    # Every section heading of the README's manual came through.
    for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES; do
      grep -qxF ".SH \"$section\"" "$MAN_PAGE" || grep -qxF ".SH $section" "$MAN_PAGE" ||
        fail "the page has no section $section"
    done
    ;;
  completion)
    cd "$work"
    mkdir sub
    touch a.ini b.xml c.wav d.png e.so f.txt
    # complete WORD...: what the completion offers for the last WORD, one per line, sorted.
    cat >"$work/complete.sh" <<'EOF'
source /usr/share/bash-completion/bash_completion
source "$COMPLETION"
COMP_WORDS=("$BANDREJECT" "$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_bandreject
[ ${#COMPREPLY[@]} = 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
EOF
    offers() { bash --norc --noprofile "$work/complete.sh" "$@" | tr '\n' ' ' | sed 's/ $//'; }
    commands=$(LC_ALL=C "$BANDREJECT" --help |
      awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }' | sort |
      tr '\n' ' ' | sed 's/ $//')
    [ -n "$commands" ] || fail "no commands in the help"
    status=0
    # WORDS... | EXPECTED
    while IFS='|' read -r words expected; do
      read -r -a line <<<"$words"
      [ "${words: -1}" = " " ] && line+=("")
      got=$(offers "${line[@]}")
      if [ "$got" != "$expected" ]; then
        echo "bandreject $words<TAB>: offered '$got', expected '$expected'"
        status=1
      fi
    done <<EOF
 |$commands
process --cen|--center
process --ou|--out-dir
process --preset |a.ini b.xml sub
process --preset=|a.ini b.xml sub
process |c.wav sub
process --center |
process -j |
process --out-dir |sub
process --type f|flac
process -t |aiff au caf flac mp3 ogg opus raw w64 wav
response --png |d.png sub
response --cs|--csv
info --plugin |e.so sub
preset |save show
preset show --reg|--registry-key
example |c.wav sub
analyze |c.wav sub
analyze --after |c.wav sub
analyze --png |d.png sub
EOF
    exit "$status"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
