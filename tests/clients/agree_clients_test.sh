#!/bin/bash
# agree against R (psych's ICC and cohen.kappa, cor) or Python (scikit-learn's
# cohen_kappa_score, pandas' corr): two observers' data files are generated
# from a fixed seed (the second observer's values the first's with noise,
# its sessions in another order, one session of its own, a behaviour
# sequence with some entries changed), agree and export are run on them,
# and the client recomputes every statistic from the exported intervals,
# totals and sequence tables, to 1e-9 relative. Skips, saying why, only
# when the interpreter or a package is missing.
# Usage: agree_clients_test.sh python|r BINARY
set -uo pipefail
source "$(dirname "$0")/client_run.sh"

# Three behaviours, a 10-minute test in 60-second intervals.
printf '3\r\nGROOMING\r\nREARING UP\r\nRESTING\r\n10\r\n60\r\n2\r\n2\r\nSALINE\r\nDRUG A\r\nGRAMS\r\nSEX\r\nMALE\r\nFEMALE\r\n' >SPEC.DOC
awk -v seed=20240701 '
function between(lo, hi) { return lo + int(rand() * (hi - lo + 1)) }
function header(s) { return sprintf("S%02d   062287 %02d0000 0270 1 010 060 %d ABC", s, 8 + s % 10, 1 + s % 2) }
BEGIN {
  srand(seed)
  n = 24
  for (s = 1; s <= n; s++) {
    for (b = 1; b <= 3; b++) {
      frequency[s, b] = between(0, 12)
      for (i = 1; i <= 10; i++) {
        v = rand() < 0.25 ? 0 : between(0, 2000)
        first[s, b, i] = v
        w = v + between(-150, 150)
        if (rand() < 0.08) w = 0
        second[s, b, i] = w < 0 ? 0 : w
      }
    }
  }
  # The first observer in order, the second in reverse with one more.
  for (s = 1; s <= n; s++) record("A.DAT", s, 1)
  for (s = n; s >= 1; s--) record("B.DAT", s, 2)
  extra = n + 75
  for (b = 1; b <= 3; b++) for (i = 1; i <= 10; i++) second[extra, b, i] = between(0, 2000)
  record("B.DAT", extra, 2)
  for (e = 1; e <= 60; e++) {
    behaviour = between(0, 3)
    other = rand() < 0.2 ? between(0, 3) : behaviour
    subject = between(1, 9)
    printf "%d %d\r\n", subject, behaviour >> "A.DAT"
    printf "%d %d\r\n", subject, other >> "B.DAT"
  }
}
function record(file, s, which,   b, i) {
  printf "%s\r\n", header(s) >> file
  for (b = 1; b <= 3; b++) printf "%d\r\n", frequency[s, b] >> file
  for (b = 1; b <= 3; b++) for (i = 1; i <= 10; i++) printf "%d\r\n", (which == 1 ? first[s, b, i] : second[s, b, i]) >> file
}'

"$binary" agree -q -o agree A.DAT B.DAT 2>agree.err || { echo "agree failed"; cat agree.err; exit 1; }
grep -q "B.DAT: record 25 (S99" agree.err || { echo "agree did not name the unpaired session"; cat agree.err; exit 1; }
"$binary" export -q -o first A.DAT || { echo "export of A.DAT failed"; exit 1; }
"$binary" export -q -o second B.DAT || { echo "export of B.DAT failed"; exit 1; }

run_client agree "python3-pandas python3-sklearn" "r-base-core r-cran-psych"
