#!/bin/bash
# The manual page: groff and mandoc read it without a warning or error, and
# it documents every option and environment variable that --help names.
set -u
binary=$(realpath "$1")
page=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/../checks.sh"

warnings=$(groff -ww -z -man "$page" 2>&1)
check "groff -ww -z -man gives no warning" test -z "$warnings"
[ -n "$warnings" ] && echo "$warnings"
errors=$(mandoc -T lint -W error "$page" 2>&1)
check "mandoc -T lint finds no error" test -z "$errors"
[ -n "$errors" ] && echo "$errors"
rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
check "man -l renders it without warnings" test -z "$rendered"

text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS ENVIRONMENT "EXIT STATUS" FILES EXAMPLES; do
  check "section $section" grep -q "^$section\$" <<<"$text"
done
for name in $("$binary" --help | grep -o -- '--[a-z-]*\|VIGILON_[A-Z_]*' | sort -u) NO_COLOR TERM LPT1.TXT; do
  check "documents $name" grep -qF -- "$name" <<<"$text"
done
commands=$("$binary" --help | sed -n '/^Commands/,$s/^  \([a-z]\+\) .*/\1/p')
check "--help lists the commands" test -n "$commands"
for command in $commands; do
  check "synopsis of $command" grep -q "^ *vigilon-support $command " <<<"$text"
done

# Every option that --help lists, with its value name or choices, is in the
# part of the page that describes it: the interactive program's in OPTIONS,
# a command's in its own block. Rendered without line breaks inside a
# paragraph, so that no name is split.
wide=$(mandoc -T ascii -O width=1000 "$page" | sed "s/.\x08//g" | expand)
block() {  # the rendered lines of the section or subsection $1
  awk -v title="$1" '$0 ~ /^[^ ]/ || $0 ~ /^   [^ ]/ { inside = ($0 == title || $0 == "   " title); next } inside' <<<"$wide"
}
# "--name VALUE" for each long option of a --help text ("  -o, --output
# PATH  text"); VALUE is the value name, or the choices as a|b|c, or nothing.
options_of() {
  sed -n 's/^  \(-[^ ,]*\(, -[^ ,]*\)*\( [^ ][^ ]*\)\?\).*/\1/p' | sed 's/, /,/g' | while read -r names value; do
    for name in ${names//,/ }; do
      [[ $name == --* ]] && echo "$name $value"
    done
  done
}
has_word() {  # text, word: the word stands alone (--output is not --output-dir)
  local word=$2 escaped="" c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    case $c in [][\|.\(\)\{\}*+?^\$\\]) escaped+="\\$c" ;; *) escaped+=$c ;; esac
  done
  grep -qE -- "(^|[^a-z-])$escaped([^a-z-]|\$)" <<<"$1"
}
for command in "" $commands; do
  if [ -z "$command" ]; then section=OPTIONS; else section=$command; fi
  text_of_block=$(block "$section")
  check "the page has a block for ${command:-the interactive program}" test -n "$text_of_block"
  listed=$("$binary" $command --help | options_of)
  check "${command:-vigilon-support} --help lists long options" test -n "$listed"
  while read -r name value; do
    check "${section}: $name" has_word "$text_of_block" "$name"
    # The value as the option is written somewhere on the page.
    [ -n "$value" ] && check "$name $value is written" has_word "$wide" "$name $value"
  done <<<"$listed"
done

finish
