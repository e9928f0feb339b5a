#!/bin/bash
# Job 1 printed through a real spooler: CUPS's cupsd, started here with a
# configuration of its own (a free loopback port, the spool and logs in a
# scratch folder, job files kept), a cups-pdf queue added with lpadmin, and
# the binary printing with --printer '|lp -d QUEUE'. Each session's report
# must arrive as one job, the kept job files must be the reports in order,
# and cups-pdf must make one PDF per job.
set -u
binary=$(realpath "$1")
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: cupsd and the cups-pdf backend need root"
  exit 77
fi
work=$(mktemp -d /tmp/vigilon-cups-XXXXXX)
chmod 755 "$work"
cupsd_pid=
cleanup() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
  fi
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../checks.sh"

wait_until() {  # seconds, then a command
  local i limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A free loopback port: nothing answers on it.
port=
for candidate in $(seq 6310 6350); do
  if ! (exec 3<> "/dev/tcp/127.0.0.1/$candidate") 2> /dev/null; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || { echo "FAILED: no free port for cupsd"; exit 1; }
export CUPS_SERVER=127.0.0.1:$port

mkdir -p "$work"/{spool/tmp,cache,state,logs,pdf,pdf-spool,ppd}
cat > "$work/cupsd.conf" << CONF
Listen 127.0.0.1:$port
LogLevel info
PreserveJobFiles Yes
PreserveJobHistory Yes
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$work/cups-files.conf" << CONF
User lp
Group lp
SystemGroup root
ServerRoot $work
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/spool/tmp
AccessLog $work/logs/access_log
ErrorLog $work/logs/error_log
PageLog $work/logs/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
CONF
# cups-pdf reads its configuration from /etc/cups only: this cupsd and its
# backends see one of this test's own there, in a mount namespace of their
# own, so that nothing outside the scratch folder is touched.
cat > "$work/cups-pdf.conf" << CONF
Out $work/pdf
AnonDirName $work/pdf
Spool $work/pdf-spool
Log $work/logs
Label 1
CONF
queue=vigilon
if unshare --mount --propagation private true 2> /dev/null && [ -e /usr/lib/cups/backend/cups-pdf ]; then
  pdf=yes
  unshare --mount --propagation private sh -c \
    "mount --bind '$work/cups-pdf.conf' /etc/cups/cups-pdf.conf &&
     exec cupsd -f -c '$work/cupsd.conf' -s '$work/cups-files.conf'" > "$work/logs/cupsd.out" 2>&1 &
else
  pdf=no
  echo "NOTE: no mount namespace here: the queue writes a file instead of PDFs"
  cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" > "$work/logs/cupsd.out" 2>&1 &
fi
cupsd_pid=$!
quiet_lpstat() { lpstat -r > /dev/null 2>&1; }
check "cupsd answers" wait_until 10 quiet_lpstat
# The queue, once the scheduler takes administration requests.
add_queue() {
  if [ "$pdf" = yes ]; then
    lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd 2>> "$work/logs/lpadmin"
  else
    lpadmin -p "$queue" -E -v "file://$work/device.out" -m raw 2>> "$work/logs/lpadmin"
  fi
}
wait_until 10 add_queue
check "queue added" sh -c "lpstat -p '$queue' > /dev/null"

# Three sessions; each one's report, printed alone to a file, is what its
# print job must hold.
cd "$work" || exit 1
printf '1\r\nA\r\n30\r\n60\r\n0\r\n0\r\nG\r\n' > SPEC.DOC
record() { printf 'RAT0%s 061587 093000 0253 0 001 060 0 ABC\r\n%s\r\n%s\r\n' "$1" "$((4 + $1))" "$((100 * $1))"; }
job1='1\rY\r1\r\r\rN\rDATA.DAT\r\r\r'
: > DATA.DAT
for k in 1 2 3; do
  record "$k" > DATA.DAT.one
  mv DATA.DAT.one DATA.DAT
  printf "$job1" | "$binary" --keys - --printer "expected.$k" > /dev/null 2>&1
done
for k in 1 2 3; do record "$k"; done > DATA.DAT
printf "$job1" | "$binary" --keys - --printer "|lp -d $queue" > run.out 2> run.err
check "the run ends with 0" test $? -eq 0
check "three jobs printed" grep -q "3 print jobs printed by 'lp -d $queue'" run.err

all_done() { [ -z "$(lpstat -o "$queue" 2> /dev/null)" ] && [ "$(lpstat -W completed -o "$queue" 2> /dev/null | wc -l)" -ge 3 ]; }
check "CUPS completed the jobs" wait_until 60 all_done
check "each session's report is one job" test "$(lpstat -W completed -o "$queue" 2> /dev/null | wc -l)" -eq 3
for k in 1 2 3; do
  check "job file $k is session $k's report" cmp -s "expected.$k" "$work/spool/d0000$k-001"
done
check "no other job files" test "$(ls "$work"/spool/d* 2> /dev/null | wc -l)" -eq 3
if [ "$pdf" = yes ]; then
  pdfs() { [ "$(ls "$work"/pdf/*.pdf 2> /dev/null | wc -l)" -eq 3 ]; }
  check "cups-pdf made one PDF per job" wait_until 20 pdfs
  for k in 1 2 3; do
    file=$(ls "$work"/pdf/job_"$k"-*.pdf 2> /dev/null | head -1)
    # (Its text cannot be compared: cups-pdf's Ghostscript draws it in a
    # Type 3 font that pdftotext cannot read back.)
    check "PDF of job $k is a one-page PDF" sh -c "pdfinfo '$file' 2> /dev/null | grep -Eq '^Pages: +1$'"
  done
else
  check "the device got the three reports" sh -c "cat expected.1 expected.2 expected.3 | cmp -s - '$work/device.out'"
fi

if [ "$failures" -gt 0 ]; then
  echo "--- lpadmin"
  cat "$work/logs/lpadmin"
  echo "--- cupsd error log"
  tail -20 "$work/logs/error_log"
  ls -la "$work/spool" "$work/pdf"
fi
finish
