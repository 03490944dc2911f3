#!/usr/bin/env bash
# Checks the manual page and the bash completion of the bandreject command.
#   doc-test.sh man          the page passes mandoc's and groff's checks without a warning
#   doc-test.sh completion   the completion offers commands, options and the right files
#   doc-test.sh agree        the README's manual (and so the page made from it) and the
#                            completion know the commands and options the program's --help lists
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
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES \
      BUGS AUTHORS 'SEE ALSO'; do
      grep -qxF ".SH \"$section\"" "$MAN_PAGE" || grep -qxF ".SH $section" "$MAN_PAGE" ||
        fail "the page has no section $section"
    done
    ;;
  completion)
    cd "$work"
    mkdir sub
    touch a.ini b.xml c.wav d.png e.so f.txt g.csv h.jsonl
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
process --relative-to |sub
process --files-from |a.ini b.xml c.wav complete.sh d.png e.so f.txt g.csv h.jsonl sub
process --report |g.csv h.jsonl sub
process --sk|--skip-existing
process --type f|flac
process -t |aiff au caf flac mp3 ogg opus raw w64 wav
response --png |d.png sub
response --cs|--csv
info --plugin |e.so sub
preset |save show
preset show --reg|--registry-key
edit --preset |a.ini b.xml sub
edit |
example |c.wav sub
analyze |c.wav sub
analyze --after |c.wav sub
analyze --png |d.png sub
EOF
    exit "$status"
    ;;
  agree)
    # The program's own word: the commands under "Commands:" in its help, and each command's
    # options as its --help lists them (the completion's reading of a help text).
    # shellcheck source=/dev/null
    source "$COMPLETION"
    help_commands=$(LC_ALL=C "$BANDREJECT" --help |
      awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }' | sort)
    [ -n "$help_commands" ] || fail "no commands in the help"
    manual=$(sed -n '/^## The `bandreject` command/,/^## /p' "$README")
    # Every option the manual names anywhere (-0 too), and the page made from it, without its
    # escapes.
    mentioned=$(grep -oE '(^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*|-0)' <<<"$manual" |
      sed -E 's/^[^-]*//' | sort -u)
    page=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\&//g' "$MAN_PAGE")
    status=0
    synopsis_commands=$(sed -n '/^### SYNOPSIS/,/^### /p' <<<"$manual" |
      awk '$1 == "bandreject" && $2 ~ /^[a-z]+$/ { print $2 }' | sort -u)
    if [ "$synopsis_commands" != "$help_commands" ]; then
      echo "the commands of the manual's SYNOPSIS:" $synopsis_commands
      echo "the commands of bandreject --help:    " $help_commands
      status=1
    fi
    # The options in the table of the manual's subsection "#### NAME": those its rows' first
    # cells name, and, for a row of SETTING, NOTCHES or PLACE, those of that subsection's table.
    tabled_options() {
      local cell
      while read -r cell; do
        case "$cell" in
          SETTING | NOTCHES | PLACE) tabled_options "$cell" ;;
          *) grep -oE '(^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*|-0)' <<<"$cell" | sed -E 's/^[^-]*//' ;;
        esac
      done < <(awk -v heading="#### $1" '$0 == heading { on = 1; next } on && /^#/ { exit }
                 on && /^\| / { print }' <<<"$manual" | sed -E 's/^\| *([^|]*[^ |]) *\|.*/\1/')
    }
    all_options="--help
--version"
    for command in $help_commands; do
      options=$(_bandreject_help_options "$BANDREJECT" "$command" | sed '/^=$/,$d' | sort)
      [ -n "$options" ] || { echo "bandreject $command --help lists no option"; status=1; }
      # The command's table in OPTIONS lists each of its options, and no other.
      tabled=$(tabled_options "$command" | sort -u)
      if [ "$tabled" != "$(sort -u <<<"$options")" ]; then
        echo "the options of the manual's table for $command:" $tabled
        echo "the options of bandreject $command --help:    " $options
        status=1
      fi
      all_options+=$'\n'"$options"
      for option in $options; do
        grep -qxF -- "$option" <<<"$mentioned" ||
          { echo "bandreject $command $option: not in the README's manual section"; status=1; }
        grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" <<<"$page" ||
          { echo "bandreject $command $option: not in the manual page"; status=1; }
      done
      # What the completion offers after "--" is the help's long options.
      offered=$(bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        source "$COMPLETION"
        COMP_WORDS=("$BANDREJECT" "$1" --)
        COMP_CWORD=2
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        _bandreject
        printf "%s\n" "${COMPREPLY[@]}"' bash "$command" | sort)
      [ "$offered" = "$(grep -- '^--' <<<"$options")" ] ||
        { echo "bandreject $command --<TAB> offers other options:" $offered; status=1; }
    done
    # An option that the manual's tables or SYNOPSIS name is one the program takes.
    declared=$(sed -n '/^### SYNOPSIS/,/^### DESCRIPTION/p; /^| /s/^| \([^|]*\)|.*/\1/p' <<<"$manual" |
      grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]*//' | sort -u)
    for option in $declared; do
      grep -qxF -- "$option" <<<"$all_options" ||
        { echo "the README's manual names $option, which no command's --help lists"; status=1; }
    done
    exit "$status"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
