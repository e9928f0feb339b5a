#!/bin/bash
# The bash completion in a real bash: the completion is registered, and the
# words offered for a table of command lines, as bash would split them; and
# for the interactive program and every command, the long options, values
# and choices its --help lists.
set -u
source "$(dirname "$(realpath "$0")")/../checks.sh"
completion=$(realpath "$1")
binary=$(realpath "$2")
work=$(mktemp -d /tmp/vigilon-completion-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p archive/old out
touch SPEC.DOC RAT01.DAT RAT02.DAT archive/SPEC2.DOC book.xlsx

# The words offered for a command line; the last word is the one completed.
offered() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _vigilon_support vigilon-support "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' bash "$completion" vigilon-support "$@"
}

offers() {  # expected words (space-separated, sorted), then the command line
  local expected=$1
  shift
  local got
  got=$(offered "$@")
  got=${got% }
  [ "$got" = "$expected" ] && return 0
  echo "offered [$got]"
  return 1
}
expect() {  # expected words, then the command line after vigilon-support
  check "vigilon-support ${*:2} <TAB> offers [$1]" offers "$@"
}

registered=$(bash --norc --noprofile -c 'source "$1"; complete -p vigilon-support' bash "$completion")
check "complete -p vigilon-support" test "$registered" = "complete -F _vigilon_support vigilon-support"

expect "report" re
expect "export" e
expect "merge" --no-color m
expect "report" --printer re re
expect "agree check export merge pdf plot print report summary" ""
expect "--keys" --printer LPT1.TXT --k
expect "--hide-condition" report --hi
expect "--sequence" print --se
expect "--infer" check --inf
expect "--paper" pdf --pa
expect "letter" pdf --paper l
expect "csv tsv xlsx" export --format ""
expect "pdf png svg" plot --format ""
expect "SPEC.DOC" report --spec SP
expect "archive/SPEC2.DOC" check --spec archive/S
expect "RAT01.DAT RAT02.DAT" print --spec SPEC.DOC R
expect "RAT01.DAT RAT02.DAT" merge -o NEW.DAT RAT01.DAT R
expect "archive out" report --output-dir ""
expect "archive/old" --drive A = archive/o
expect "archive book.xlsx out" export --format xlsx -o ""
expect "" report --jobs ""
expect "" report --subject R

# What --help says. The commands, from the top level's list.
commands=$("$binary" --help | sed -n '/^Commands/,$s/^  \([a-z]\+\) .*/\1/p')
check "--help lists the commands" test -n "$commands"
expect "$(sort <<<"$commands" | tr '\n' ' ' | sed 's/ $//')" ""
# "NAMES VALUE" for each option line ("  -o, --output FILE  text"): "-o,--output
# FILE", "--json", "--format csv|tsv|xlsx".
option_lines() {
  "$binary" $1 --help | sed -n 's/^  \(-[^ ,]*\(, -[^ ,]*\)*\( [^ ][^ ]*\)\?\).*/\1/p' | sed 's/, /,/g'
}
# What the completion says option $2 of command $1 takes.
value_of() {
  bash --norc --noprofile -c 'source "$1"; _vigilon_support_value "$2" "$3"' bash "$completion" "$1" "$2"
}
for command in "" $commands; do
  lines=$(option_lines "$command")
  long=$(grep -o -- '--[a-z][a-z-]*' <<<"$(cut -d' ' -f1 <<<"$lines")" | sort | tr '\n' ' ' | sed 's/ $//')
  check "${command:-vigilon-support} --help lists long options" test -n "$long"
  expect "$long" $command --
  while read -r names value; do
    for name in ${names//,/ }; do
      said=$(value_of "$command" "$name")
      case $value in
        "") check "${command:-vigilon-support} $name takes no value" test -z "$said" ;;
        *"|"*)
          check "${command:-vigilon-support} $name offers ${value//|/ }" test "$said" = "${value//|/ }" ;;
        *) check "${command:-vigilon-support} $name takes a value" test -n "$said" ;;
      esac
    done
  done <<<"$lines"
done

finish
