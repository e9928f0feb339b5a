#!/bin/bash
# The manual page: groff and mandoc read it without a warning or error, and
# it documents every option and environment variable that --help names.
set -u
binary=$(realpath "$1")
page=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/checks.sh"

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
for command in report print merge check export pdf plot; do
  check "synopsis of $command" grep -q "^ *vigilon-support $command " <<<"$text"
done

finish
