#!/bin/bash
# A command in a real terminal (tmux): the progress line shows while it
# runs and is wiped at the end, leaving the summary on a clean line.
set -u
binary=$(realpath "$1")
work=$(mktemp -d /tmp/vigilon-progress-XXXXXX)
socket="vigilon-progress-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

printf '2\r\nGROOMING\r\nREARING\r\n30\r\n60\r\n0\r\n0\r\nGRAMS\r\n' > SPEC.DOC
{
  for r in $(seq 1 800); do
    printf 'RAT%02d 061587 093000 0253 2 030 060 0 ABC\r\n' $((r % 90 + 10))
    printf '%s\r\n' $(seq 1 62)
  done
} > ONE.DAT
names=()
for i in $(seq 1 24); do cp ONE.DAT "F$i.DAT"; names+=("F$i.DAT"); done

tmux -L "$socket" -f /dev/null new-session -d -x 160 -y 10 \
  "cd '$work' && '$binary' report --jobs 1 -o OUT.PRN ${names[*]}; echo \$? > status; sleep 60"
plain() { tmux -L "$socket" capture-pane -p; }

failures=0
seen=0
for ((i = 0; i < 300; i++)); do
  if plain | grep -qE '^[0-9]+/24 files, [0-9]+ sessions, [0-9.]+/[0-9.]+ MB'; then seen=1; break; fi
  [ -s status ] && break
  sleep 0.05
done
[ "$seen" = 1 ] || { echo "FAILED: no progress line while the command ran"; failures=$((failures + 1)); }
for ((i = 0; i < 1200; i++)); do [ -s status ] && break; sleep 0.1; done
[ "$(cat status 2>/dev/null)" = 0 ] || { echo "FAILED: exit status $(cat status 2>/dev/null)"; failures=$((failures + 1)); }
screen=$(plain)
if ! grep -qx 'vigilon-support report: 24 files, 19200 sessions read, 19200 reported, [0-9]* bytes written to OUT.PRN (new)' <<<"$screen"; then
  echo "FAILED: the summary is not alone on its line:"; echo "$screen"; failures=$((failures + 1))
fi
if grep -q 'MB' <<<"$screen"; then echo "FAILED: the progress line was left on the screen"; failures=$((failures + 1)); fi
[ -s OUT.PRN ] || { echo "FAILED: no report written"; failures=$((failures + 1)); }
[ "$failures" = 0 ] && echo "progress in tmux: passed"
exit "$failures"
