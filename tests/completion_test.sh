#!/bin/bash
# The bash completion in a real bash: the completion is registered, and the
# words offered for a table of command lines, as bash would split them.
set -u
source "$(dirname "$(realpath "$0")")/checks.sh"
completion=$(realpath "$1")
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
expect "check export merge pdf plot print report" ""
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

finish
