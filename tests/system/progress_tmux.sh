#!/bin/bash
# Commands in a real terminal (tmux): the progress line shows while they
# run, moves within one long file, never says "0:00 left" while work
# remains, stays on one row, and is wiped at the end, leaving the summary on
# a clean line; with standard error not a terminal nothing of it appears,
# and the summary only with --verbose. Help is wrapped to the pane's width.
set -u
binary=$(realpath "$1")
# A sanitized build: the libraries' own leaks are not told (tests/lsan.supp).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(realpath "$(dirname "$0")/..")/lsan.supp:print_suppressions=0}"
work=$(mktemp -d /tmp/vigilon-progress-XXXXXX)
socket="vigilon-progress-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

# A data file of $2 hundred sessions of 62 intervals, into $1.
for r in $(seq 1 100); do
  printf 'RAT%02d 061587 093000 0253 0 030 060 0 ABC\r\n' $((r % 90 + 10))
  printf '%s\r\n' $(seq 1 62)
done > HUNDRED
sessions() {
  for ((h = 0; h < $2; h++)); do cat HUNDRED; done > "$1"
}
printf '2\r\nGROOMING\r\nREARING\r\n30\r\n60\r\n0\r\n0\r\nGRAMS\r\n' > SPEC.DOC
sessions ONE.DAT 8
names=()
for i in $(seq 1 24); do cp ONE.DAT "F$i.DAT"; names+=("F$i.DAT"); done
# One long file to draw, and its report to turn into pages.
sessions LONG.DAT 40
"$binary" report -q -o LONG.PRN LONG.DAT || { echo "FAILED: no report of LONG.DAT"; exit 1; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
progress_line='^[0-9]+/[0-9]+ (files), [0-9]+ (sessions|pages), [0-9.]+(/[0-9.]+)? MB'

# Runs a command line in a new tmux window of 160 columns; every screen
# seen while it runs is kept in seen-NAME, the progress lines on it in
# lines-NAME, and the last screen in screen-NAME.
run() {
  local name=$1 command=$2
  rm -f status
  : > "seen-$name"
  tmux -L "$socket" -f /dev/null new-session -d -s "$name" -x 160 -y 10 \
    "cd '$work' && $command; echo \$? > status; sleep 120"
  for ((i = 0; i < 6000; i++)); do
    local screen
    screen=$(tmux -L "$socket" capture-pane -p -t "$name")
    printf '%s\n--\n' "$screen" >> "seen-$name"
    [ -s status ] && break
    sleep 0.02
  done
  tmux -L "$socket" capture-pane -p -t "$name" | grep -v '^$' > "screen-$name"
  tmux -L "$socket" kill-session -t "$name"
  grep -E "$progress_line" "seen-$name" > "lines-$name"
  [ "$(cat status 2>/dev/null)" = 0 ] || fail "$name: exit status $(cat status 2>/dev/null)"
}

# What every run on a terminal shows: the line, never two of it at once,
# never "0:00 left", and at the end only the summary.
check_line() {
  local name=$1 summary=$2
  [ -s "lines-$name" ] || fail "$name: no progress line while the command ran"
  if awk -v pattern="$progress_line" '/^--$/ { n = 0; next } $0 ~ pattern { if (++n > 1) bad = 1 } END { exit !bad }' \
    "seen-$name"; then
    fail "$name: the progress line took more than one row"
  fi
  if grep -q '0:00 left' "lines-$name"; then fail "$name: '0:00 left' while the command ran"; fi
  if ! grep -qx "$summary" "screen-$name"; then
    fail "$name: the summary is not alone on its line:"; cat "screen-$name"
  fi
  if grep -q 'MB' "screen-$name"; then fail "$name: the progress line was left on the screen"; fi
}

# Within one file the tally and the bytes move: several lines, all of them
# before the file is done.
check_moves() {
  local name=$1 tally=$2
  local moving
  moving=$(grep -E "^0/1 files, [0-9]+ $tally" "lines-$name" | sed -E 's/, [0-9.]+ MB\/s.*//' | sort -u | wc -l)
  [ "$moving" -ge 3 ] || { fail "$name: the line did not move within the file:"; sort -u "lines-$name"; }
  if ! grep -qE "^0/1 files, [1-9][0-9]* $tally, [0-9.]+/[0-9.]+ MB, [0-9.]+ MB/s, [0-9:]+ left" "lines-$name"; then
    fail "$name: no time left shown within the file"
  fi
}

run report "'$binary' report --jobs 1 -o OUT.PRN ${names[*]}"
check_line report 'vigilon-support report: 24 files, 19200 sessions read, 19200 reported, [0-9]* bytes written to OUT.PRN (new)'
[ -s OUT.PRN ] || fail "report: no report written"

run plot "'$binary' plot -o LONG.pdf LONG.DAT"
check_line plot 'vigilon-support plot: 1 file, 4000 sessions read, 4000 reported, [0-9]* bytes written to LONG.pdf (new), 4000 pages'
check_moves plot sessions

run pdf "'$binary' pdf -o FORMS.pdf LONG.PRN"
check_line pdf 'vigilon-support pdf: 1 file, 0 sessions read, 0 reported, [0-9]* bytes written to FORMS.pdf (new), [0-9]* pages'
check_moves pdf pages

# Standard error to a file, the rest on the terminal: a run that went well
# says nothing there, and with --verbose only the summary.
rm -f LONG.pdf
run logged "'$binary' plot -o LONG.pdf LONG.DAT 2> err.log"
if [ -s "lines-logged" ]; then fail "logged: a progress line on the terminal"; fi
if [ -s err.log ]; then fail "logged: standard error of a run that went well is not empty:"; cat -A err.log; fi
[ -s LONG.pdf ] || fail "logged: no LONG.pdf"
rm -f LONG.pdf
run verbose "'$binary' plot --verbose -o LONG.pdf LONG.DAT 2> err.log"
if [ -s "lines-verbose" ]; then fail "verbose: a progress line on the terminal"; fi
if ! grep -qx 'vigilon-support plot: 1 file, 4000 sessions read, 4000 reported, [0-9]* bytes written to LONG.pdf (new), 4000 pages' err.log ||
  [ "$(wc -l < err.log)" != 1 ] || grep -q $'[\r\x1b]' err.log; then
  fail "verbose: standard error holds more than the summary:"; cat -A err.log
fi
# On the terminal, --quiet leaves nothing on the screen.
run quiet "'$binary' report -q --jobs 1 -o QUIET.PRN ${names[*]:0:4}"
if [ -s "screen-quiet" ]; then fail "quiet: the screen holds:"; cat "screen-quiet"; fi
[ -s QUIET.PRN ] || fail "quiet: no report written"

# The output itself on the terminal: no progress line breaks into it.
run samescreen "'$binary' report --jobs 1 ${names[*]:0:4}"
if [ -s "lines-samescreen" ]; then fail "samescreen: a progress line among the report on the terminal"; fi

# Help in a pane of 120 columns is wrapped to them: as with COLUMNS=120,
# and no line longer. (The last run's status goes before the window starts,
# so that the one waited for is this one's.)
rm -f status
tmux -L "$socket" -f /dev/null new-session -d -s help -x 120 -y 100 \
  "cd '$work' && unset COLUMNS && '$binary' export --help; echo \$? > status; sleep 120"
for ((i = 0; i < 1000; i++)); do [ -s status ] && break; sleep 0.02; done
[ -s status ] || fail "help in 120 columns: the help did not end within 20 s"
tmux -L "$socket" capture-pane -p -t help | sed 's/ *$//' | grep -v '^$' > help-pane
tmux -L "$socket" kill-session -t help
COLUMNS=120 "$binary" export --help | grep -v '^$' > help-120
longest=$(awk '{ if (length > n) n = length } END { print n + 0 }' help-pane)
if ! cmp -s help-pane help-120 || [ "$longest" -gt 120 ] || [ "$longest" -le 100 ]; then
  fail "help in 120 columns: longest line $longest, not as with COLUMNS=120:"; diff help-pane help-120
fi

[ "$failures" = 0 ] && echo "progress in tmux: passed"
exit "$failures"
