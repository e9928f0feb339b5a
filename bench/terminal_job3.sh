#!/bin/bash
# Job 3 without prompting over a generated 3,000-session data file, once
# headless and once in a real terminal (tmux at 80x25), interleaved; prints
# the best time of each and their ratio. The keys go to the terminal all at
# once as soon as the menu shows, so both times are the program's own.
# Usage: bench/terminal_job3.sh BINARY MAKE_DATA_FILE [RUNS]
set -euo pipefail
binary=$(realpath "$1")
make_data_file=$(realpath "$2")
runs=${3:-5}
work=$(mktemp -d /tmp/vigilon-terminal-bench-XXXXXX)
socket=
trap '[ -z "$socket" ] || tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

cd "$work"
"$make_data_file" . 3000 >/dev/null
keys=$'3\rY\r1\r\rN\rN\rDATA.DAT\r\rREPORT.TXT\r\r'
printf '%s' "$keys" > keys
hex_keys=$(printf '%s' "$keys" | od -An -tx1 | tr -s ' \n' ' ')

now() { date +%s%N; }

# Each run leaves its time in nanoseconds in $elapsed (tmux is not started
# from a command substitution, whose pipe its server would hold).
headless() {
  rm -f REPORT.TXT
  local start
  start=$(now)
  "$binary" --keys keys >/dev/null
  elapsed=$(($(now) - start))
}

terminal() {  # run number
  rm -f REPORT.TXT done
  # A server of its own for each run: one being shut down may still answer.
  socket="vigilon-bench-$$-$1"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$work' && '$binary'; date +%s%N > done; sleep 600"
  local i
  for ((i = 0; i < 200; i++)); do
    tmux -L "$socket" capture-pane -p | grep -q "VIGILON SUPPORT PROGRAM" && break
    sleep 0.05
  done
  local start
  start=$(now)
  # shellcheck disable=SC2086
  tmux -L "$socket" send-keys -H $hex_keys
  for ((i = 0; i < 6000; i++)); do
    [ -s done ] && break
    sleep 0.01
  done
  [ -s done ] || { echo "the terminal run did not end" >&2; exit 1; }
  elapsed=$(($(cat done) - start))
  tmux -L "$socket" kill-server 2>/dev/null || true
}

best_headless=
best_terminal=
for ((run = 0; run < runs; run++)); do
  headless
  cp REPORT.TXT headless.txt
  if [ -z "$best_headless" ] || [ "$elapsed" -lt "$best_headless" ]; then best_headless=$elapsed; fi
  terminal "$run"
  cmp -s REPORT.TXT headless.txt || { echo "the terminal run wrote another report" >&2; exit 1; }
  if [ -z "$best_terminal" ] || [ "$elapsed" -lt "$best_terminal" ]; then best_terminal=$elapsed; fi
done
awk -v h="$best_headless" -v t="$best_terminal" -v bytes="$(stat -c %s REPORT.TXT)" 'BEGIN {
  printf "job 3, 3,000 sessions (%.1f MB of report), best of '"$runs"':\n", bytes / 1e6
  printf "  headless                 %8.1f ms\n", h / 1e6
  printf "  terminal (tmux 80x25)    %8.1f ms\n", t / 1e6
  printf "  terminal / headless      %8.2f    (target <= 1.5: %s)\n", t / h, (t / h <= 1.5 ? "met" : "NOT MET")
}'
