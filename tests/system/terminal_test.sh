#!/bin/bash
# The binary in a real terminal: tmux at 80x25, keys typed with send-keys,
# the screen read with capture-pane -e.
set -u
binary=$(realpath "$1")
work=$(mktemp -d /tmp/vigilon-tmux-XXXXXX)
# Each start gets a tmux server of its own: a new session on a server that is
# still going away after kill-server fails now and then.
servers=0
socket=
trap 'for ((s = 1; s <= servers; s++)); do tmux -L "vigilon-$$-$s" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT

source "$(dirname "$(realpath "$0")")/../checks.sh"

# Starts the program in a fresh tmux window of the given width, with any
# further arguments (and the variables in $environment); records the
# terminal settings before and after and the exit status, then runs
# after.sh if there is one, as the shell's next output.
environment=""
start() {
  local width=$1
  shift
  # The program's pid is written to pid (the shell that writes it becomes
  # the program), so that a signal goes to it alone.
  start_command "$width" "cd '$work' && stty -g > before; ${limit:+ulimit -f $limit;} env $environment sh -c 'echo \$\$ > pid; exec \"\$0\" \"\$@\"' '$binary' $* 2>err; echo \$? > status; stty -g > after; [ -x after.sh ] && ./after.sh; sleep 60"
}

start_command() {  # width, the command the window runs
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  servers=$((servers + 1))
  socket="vigilon-$$-$servers"
  rm -f "$work"/status "$work"/before "$work"/after "$work"/err "$work"/pid
  tmux -L "$socket" -f /dev/null new-session -d -x "$1" -y 25 "$2"
  check "the window's shell has started" wait_for_file "$work/before"
  # Keys typed before the program has set up the terminal would be lost.
  if [ "$1" -ge 80 ] && [ -z "${no_menu:-}" ]; then
    check "the menu is drawn" wait_for_text "VIGILON SUPPORT PROGRAM"
  fi
}

screen() { tmux -L "$socket" capture-pane -p -e; }
plain() { tmux -L "$socket" capture-pane -p; }
# Types keys. What they bring about is waited for by the check that follows,
# or by one of the two below.
keys() { tmux -L "$socket" send-keys "$@"; }

# Types keys and waits until the screen shows the text that the last of them
# brings about, before any more are typed.
keys_until() {  # text, keys
  local text=$1
  shift
  keys "$@"
  check "after the keys $*: $text" wait_for_text "$text"
}

# Types keys that change nothing on the screen, and waits until the program
# has taken them: it has read more than before, nothing typed waits unread
# on its terminal, and it sleeps in its next wait; or it has ended and the
# shell has written its status.
keys_taken() {
  local before after i
  before=$(bytes_read)
  keys "$@"
  [ -n "$before" ] || return 1  # the program was gone before the keys
  for ((i = 0; i < 2000; i++)); do
    after=$(bytes_read)
    if [ -z "$after" ]; then wait_for_status; return; fi
    [ "$after" -gt "$before" ] && ! unread_input && [ "$(process_state)" = S ] && return 0
    sleep 0.01
  done
  return 1
}
# What the program has read so far (its terminal's bytes among the rest),
# nothing once it has ended; its state letter (S: asleep in a wait).
bytes_read() { sed -n 's/^rchar: //p' "/proc/$(cat "$work/pid")/io" 2>/dev/null; }
process_state() { sed 's/.*) \(.\).*/\1/' "/proc/$(cat "$work/pid")/stat" 2>/dev/null; }
# Typed bytes wait on the pane's terminal (read -t 0 reads none of them).
unread_input() { read -r -t 0 < "$(tmux -L "$socket" display -p '#{pane_tty}')"; }

wait_for_text() {  # text, seconds (20 unless given)
  local i
  for ((i = 0; i < ${2:-20} * 50; i++)); do
    plain | grep -qF -- "$1" && return 0
    sleep 0.02
  done
  return 1
}

wait_for_status() { wait_for_file "$work/status"; }

wait_for_file() {  # within 20 s
  local i
  for ((i = 0; i < 2000; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.01
  done
  return 1
}

status_is() { wait_for_status && [ "$(cat "$work/status")" = "$1" ]; }
# The shell writes the modes after the status.
restored() { wait_for_file "$work/after" && cmp -s "$work/before" "$work/after"; }
row() { plain | sed -n "$1p"; }
coloured_row() { screen | sed -n "$1p"; }

# A row (plain, or with colours) equal to the expected text within 20 s.
row_is() { text_becomes row "$@"; }
coloured_row_is() { text_becomes coloured_row "$@"; }
text_becomes() {  # reader, row, expected
  local i
  for ((i = 0; i < 1000; i++)); do
    [ "$("$1" "$2")" = "$3" ] && return 0
    sleep 0.02
  done
  echo "row $2: [$("$1" "$2")]"
  return 1
}

# The menu: placement and colours.
start 80
check "menu title at column 28 in bright white" \
  coloured_row_is 4 "$(printf '%27s\e[97mVIGILON SUPPORT PROGRAM\e[37m' '')"
check "selection line at column 20" row_is 7 "$(printf '%19sENTER YOUR SELECTION:' '')"
check "choice prompt in bright white on row 15" \
  coloured_row_is 15 "$(printf '%19s\e[97mYOUR CHOICE (1, 2 OR 3)? \e[37m' '')"

# Line entry with editing keys: 9 Backspace 2 3 Left Delete gives 2 (typed
# in two parts, so that the 2 seen is the one after the Delete).
keys_until "YOUR CHOICE (1, 2 OR 3)? 23" 9 BSpace 2 3
keys Left Delete
check "edited answer echoed" row_is 15 "$(printf '%19sYOUR CHOICE (1, 2 OR 3)? 2' '')"
keys Enter
check "job 2 names dialogue" wait_for_text "PROVIDE THE NAMES OF THE FILES TO BE MERGED."
check "first name question at column 20" row_is 7 "$(printf '%19sFILE 1 =?' '')"
# No files to merge, a new file's name, the default drive.
keys_until "NAME FOR NEW FILE?" Enter
keys_until "DRIVE TO SAVE NEW TO" N E W Enter
keys Enter
check "merge completed" wait_for_text "FILE MERGE COMPLETED."
check "normal end exits 0" status_is 0
check "terminal restored after the end" restored
check "final screen stays after the end" row_is 4 "$(printf '%19sFILE MERGE COMPLETED.' '')"

# A refused answer puts the prompt alone at column 43 of the next row.
start 80
keys 7 Enter
check "refusal prompt at column 43" row_is 16 "$(printf '%42s?' '')"
keys C-c
check "Ctrl-C exits 130" status_is 130
check "terminal restored after Ctrl-C" restored

# SIGTERM ends the program in order too.
start 80
check "the program's pid is known" wait_for_file "$work/pid"
kill -TERM "$(cat "$work/pid")"
check "SIGTERM exits 130" status_is 130
check "terminal restored after SIGTERM" restored

# A missing data file: the retry question blinks its message and ignores a
# function key; Q ends the program.
printf '1\r\nA\r\n30\r\n60\r\n0\r\n0\r\nG\r\n' > "$work/SPEC.DOC"
start 80
keys 1 Enter Y Enter 1 Enter Enter Enter Enter M I S S I N G Enter Enter
check "missing file message" wait_for_text "CAN'T FIND FILE ON DISK."
check "message blinks" sh -c "tmux -L '$socket' capture-pane -p -e | grep -q \"$(printf '\e')\\[5m.*CAN'T FIND FILE ON DISK.\""
check "F1 taken at the retry question" keys_taken F1
check "function key ignored by the retry question" test ! -s "$work/status"
keys q
check "Q ends with status 1" status_is 1
check "terminal restored after Q" restored

# A file-size limit (as a quota sets it) is a full disk, not the end of the
# program: job 3 meets it, Q ends in order, the report ends on a whole line.
for i in 1 2 3 4 5 6; do printf 'RAT0%s 061587 093000 0253 0 001 060 0 ABC\r\n5\r\n100\r\n' $i; done > "$work/D6.DAT"
limit=2 start 80
keys 3 Enter Y Enter 1 Enter Enter Enter N Enter D 6 . D A T Enter Enter R . T X T Enter Enter
check "file-size limit is DISK FULL." wait_for_text "DISK FULL."
keys q
check "Q at the file-size limit ends with status 1" status_is 1
check "terminal restored after the file-size limit" restored
check "report cut back to a whole line" sh -c "[ -s '$work/R.TXT' ] && [ \"\$(tail -c 2 '$work/R.TXT' | od -An -c | tr -d ' ')\" = '\\r\\n' ]"

# The printer stop has no way out but Ctrl-C, which restores the terminal.
printf 'RAT01 061587 093000 0253 0 001 060 0 ABC\r\n5\r\n100\r\n' > "$work/D.DAT"
mkdir -p "$work/lptdir"
start 80 --printer lptdir
keys 1 Enter Y Enter 1 Enter Enter Enter N Enter D . D A T Enter Enter
check "printer stop shown" wait_for_text "PRINTER NOT READY."
check "printer stop on row 3" row_is 3 "$(printf '%19sPRINTER NOT READY.' '')"
check "y taken at the printer stop" keys_taken y
check "printer stop ignores other keys" test ! -s "$work/status"
keys C-c
check "Ctrl-C in the printer stop exits 130" status_is 130
check "terminal restored after Ctrl-C in the printer stop" restored

# Ctrl-C and Ctrl-\ while job 3 works through a long file: the program ends
# at once with 130, the report file holds whole reports' lines only, a clean
# prefix of what a full run writes.
record=$'RAT01 061587 093000 0253 0 001 060 0 ABC\r\n5\r\n100\r\n'
printf "$record" > "$work/ONE.DAT"
printf "%.0s$record" $(seq 5000) > "$work/BIG.DAT"
job3_keys() { keys 3 Enter Y Enter 1 Enter Enter Enter N Enter "$1" Enter Enter R E P O R T . T X T Enter Enter; }
(cd "$work" && printf '3\rY\r1\r\r\rN\rONE.DAT\r\rBLOCK.TXT\r\r' | "$binary" --keys - > /dev/null 2>&1)
# The report file is a prefix of the one-record report repeated, and ends on
# a line end.
whole_line_prefix() {  # file, repeated block
  local size block
  size=$(stat -c %s "$1")
  cp "$2" "$work/repeated"
  while [ "$(stat -c %s "$work/repeated")" -lt "$size" ]; do
    cat "$work/repeated" "$work/repeated" > "$work/doubled" && mv "$work/doubled" "$work/repeated"
  done
  [ "$size" -gt 0 ] && cmp -s -n "$size" "$1" "$work/repeated" &&
    [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = "0d0a" ]
}
for key in C-c 'C-\'; do
  rm -f "$work/REPORT.TXT"
  start 80
  job3_keys BIG.DAT
  check "$key: job 3 is writing" wait_for_text "WRITING DATA..."
  keys "$key"
  check "$key while job 3 works exits 130" status_is 130
  check "$key: terminal restored" restored
  check "$key: the report stopped early" test "$(stat -c %s "$work/REPORT.TXT")" -lt $((5000 * $(stat -c %s "$work/BLOCK.TXT")))
  check "$key: the report is a clean prefix on a whole line" whole_line_prefix "$work/REPORT.TXT" "$work/BLOCK.TXT"
done

# A printer FIFO nobody reads: the notice is on the screen while the printer
# is waited for, and Ctrl-C ends the program at once.
mkfifo "$work/lpt.fifo"
start 80 --printer lpt.fifo
keys 1 Enter Y Enter 1 Enter Enter Enter N Enter D . D A T Enter Enter
check "PRINTING DATA... shown while the printer blocks" wait_for_text "PRINTING DATA..."
check "still waiting for the printer" test ! -s "$work/status"
keys C-c
check "Ctrl-C while the printer blocks exits 130" status_is 130
check "terminal restored after Ctrl-C at a blocked printer" restored

# Ctrl-Z gives the terminal back as it was; SIGCONT takes it again and
# redraws the whole screen. The shell runs with job control, as an
# interactive one does, so that the stop is a real one; it continues the
# program with fg once the file "go" exists.
rm -f "$work"/stopped "$work"/go
start_command 80 "cd '$work' && stty -g > before; set -m; '$binary' 2>err; s=\$?; if [ \$s = 148 ]; then stty -g > stopped;
   while [ ! -e go ]; do sleep 0.1; done; fg; s=\$?; fi; echo \$s > status; stty -g > after; sleep 60"
tty=$(tmux -L "$socket" display -p '#{pane_tty}')
keys C-z
check "Ctrl-Z stops the program" wait_for_file "$work/stopped"
check "stopped: the terminal's modes are as before" cmp -s "$work/before" "$work/stopped"
printf '\033[2J\033[HSCRIBBLE' > "$tty"
touch "$work/go"
check "continued: the whole screen is drawn again" \
  coloured_row_is 4 "$(printf '%27s\e[97mVIGILON SUPPORT PROGRAM\e[37m' '')"
check "continued: the scribble is gone" sh -c "! tmux -L '$socket' capture-pane -p | grep -q SCRIBBLE"
check "continued: raw mode again" sh -c "stty -a < '$tty' | grep -q -- '-icanon' && stty -a < '$tty' | grep -q -- '-echo '"
keys 9
check "continued: keys are taken" row_is 15 "$(printf '%19sYOUR CHOICE (1, 2 OR 3)? 9' '')"
keys C-c
check "Ctrl-C after a stop exits 130" status_is 130
check "terminal restored after a stop and Ctrl-C" restored
# A printer that blocks (a FIFO nobody reads yet): before the write waits,
# the terminal shows the record being printed and the progress notice,
# which work would otherwise show only some milliseconds later.
mkfifo "$work/LPT.FIFO"
start 80 --printer LPT.FIFO
keys 1 Enter Y Enter 1 Enter Enter Enter N Enter D . D A T Enter Enter
check "progress notice shown before a blocking printer write" wait_for_text "PRINTING DATA..."
check "review screen shown before a blocking printer write" wait_for_text "SUBJECT NAME: RAT01"
timeout 30 cat "$work/LPT.FIFO" > "$work/printed" &  # bounded, should the program never write
reader=$!
check "sequence question once the printer reads" wait_for_text "PRINT SEQUENCE RECORDS"
keys Enter
check "blocked printer job ends normally" status_is 0
wait "$reader"  # until it has read the program's last byte, or its time is up
check "blocked printer got the report" grep -q "SUBJECT NAME: RAT01" "$work/printed"

# A terminal narrower than 80 columns is refused before anything changes.
start 79
check "79 columns exits 2" status_is 2
check "79 columns says why" grep -q "needs at least 80x24" "$work/err"
check "79 columns leaves the terminal alone" restored

# A terminal that cannot move the cursor is refused before anything changes.
environment="TERM=dumb"
no_menu=1 start 80
check "TERM=dumb exits 2" status_is 2
check "TERM=dumb says why" grep -q "cannot move the cursor" "$work/err"
check "TERM=dumb leaves the terminal alone" restored
environment=""

# No colour: NO_COLOR, --no-color and a terminal not known for colours give
# no colour sequence, but bold for bright white, reverse video for black on
# white and blinking for the failure message.
colour_sequence() { grep -qP '\e\[(?:[0-9]*;)*(?:3[0-8]|4[0-8]|9[0-7]|10[0-7])(?:;[0-9]*)*m'; }
no_colour_sequence() { ! screen | colour_sequence; }
for case in "NO_COLOR=1" "--no-color" "TERM=vt100"; do
  environment=""
  arguments=""
  case $case in --*) arguments=$case ;; *) environment=$case ;; esac
  start 80 $arguments
  check "$case: menu title bold" coloured_row_is 4 "$(printf '%27s\e[1mVIGILON SUPPORT PROGRAM\e[0m\e[39m\e[49m' '')"
  check "$case: no colour sequence in the menu" no_colour_sequence
  if [ "$case" = "NO_COLOR=1" ]; then
    rm -f "$work/SPEC.DOC.missing"
    mv "$work/SPEC.DOC" "$work/SPEC.DOC.missing"
    keys 1 Enter Y Enter 1 Enter
    check "$case: drive question" wait_for_text "WHICH DRIVE IS THE SPEC FILE ON"
    check "$case: ENTER in reverse video" sh -c "tmux -L '$socket' capture-pane -p -e | grep -qF \"$(printf '%11sWHICH DRIVE IS THE SPEC FILE ON (\e[7mENTER\e[0m\e[39m\e[49m FOR DEFAULT)?' '')\""
    keys Enter
    check "$case: failure message blinks" wait_for_text "CAN'T FIND FILE ON DISK."
    check "$case: blinking bold" sh -c "tmux -L '$socket' capture-pane -p -e | grep -q \"$(printf '\e')\\[1;5mCAN'T FIND FILE ON DISK.\""
    check "$case: no colour sequence in the failure form" no_colour_sequence
    mv "$work/SPEC.DOC.missing" "$work/SPEC.DOC"
  fi
  keys C-c
  check "$case: Ctrl-C exits 130" status_is 130
done
environment=""
# Colours on a terminal known for them (the session's own TERM in tmux).
start 80
check "colour sequences on a colour terminal" sh -c "tmux -L '$socket' capture-pane -p -e | grep -qP '\e\[97m'"
keys C-c

# Resized below 80 columns during a run: a message, keys typed meanwhile are
# dropped, and back at 80 columns the screen is exactly as it was.
start 80
keys 2 Enter
check "merge dialogue before the resize" wait_for_text "FILE 1 =?"
before_resize=$(screen)
tmux -L "$socket" resize-window -x 70 -y 25
check "too small: says so" wait_for_text "needs at least 80x24"
check "too small: says what to do" wait_for_text "Make the terminal larger to go on"
check "keys taken while too small" keys_taken X Y Z
tmux -L "$socket" resize-window -x 80 -y 25
same_as_before_resize() {
  local i
  for ((i = 0; i < 1000; i++)); do
    [ "$(screen)" = "$before_resize" ] && return 0
    sleep 0.02
  done
  diff <(echo "$before_resize") <(screen)
  return 1
}
check "back at 80 columns: the screen exactly as before" same_as_before_resize
# Too few rows is the same.
tmux -L "$socket" resize-window -x 80 -y 20
check "20 rows: says so" wait_for_text "the terminal is 80x20"
tmux -L "$socket" resize-window -x 80 -y 25
check "back at 25 rows: the screen exactly as before" same_as_before_resize
keys A Enter
check "typing goes on after the resize" row_is 7 "$(printf '%19sFILE 1 =? A' '')"
keys C-c
check "Ctrl-C after the resize exits 130" status_is 130
check "terminal restored after the resize" restored

# After the end, what the shell writes has the terminal's default colours,
# on its row and below.
printf '#!/bin/sh\nprintf "SHELL TEXT\\n"\n' > "$work/after.sh"
chmod +x "$work/after.sh"
start 80
keys 2 Enter Enter N E W Enter Enter
check "merge ended before the shell's text" wait_for_text "SHELL TEXT"
default_colours_after_end() {
  screen | sed -n '/SHELL TEXT/,$p' | sed -E 's/\x1b\[(0|39|49)m//g' | grep -q $'\e' && return 1
  screen | grep -q 'SHELL TEXT'
}
check "shell text after the end in default colours" default_colours_after_end
rm -f "$work/after.sh"

# Standard output redirected: the screen is drawn on the terminal all the
# same, and the final screen's text goes to the file.
start 80 '>out.txt'
check "redirected output: menu drawn on the terminal" row_is 7 "$(printf '%19sENTER YOUR SELECTION:' '')"
keys 2 Enter Enter N E W 2 Enter Enter
check "redirected output: merge completed" wait_for_text "FILE MERGE COMPLETED."
check "redirected output: exits 0" status_is 0
check "redirected output: final screen in the file" grep -q "^ *FILE MERGE COMPLETED.$" "$work/out.txt"
check "redirected output: terminal restored" restored

finish
