#!/bin/bash
# summary against R (aggregate, quantile, kruskal.test, wilcox.test, t.test)
# or Python (pandas' groupby().describe(), SciPy's kruskal, mannwhitneyu and
# ttest_ind): three data files are generated from a fixed seed (three
# conditions, both sexes, 45 sessions, values in steps of 2.5 s so that they
# tie, FREEZING never seen under DRUG B, SLEEPING in one female only),
# summary is run by condition, by condition and sex crossed, and by sex (two
# groups: the rank sum and Welch rows), export is run on the same files, and
# the client recomputes every number of groups.csv and tests.csv from the
# exported tables, to 1e-9 relative (n and counts exactly). Skips, saying
# why, only when the interpreter or a package is missing.
# Usage: summary_clients_test.sh python|r BINARY
set -uo pipefail
source "$(dirname "$0")/client_run.sh"

# Five behaviours, three conditions, a subject menu of the two sexes.
printf '5\r\nGROOMING\r\nREARING UP\r\nRESTING\r\nFREEZING\r\nSLEEPING\r\n10\r\n60\r\n3\r\n2\r\nSALINE\r\nDRUG A\r\nDRUG B\r\nGRAMS\r\nSEX\r\nMALE\r\nFEMALE\r\n' >SPEC.DOC
# A.DAT and B.DAT: 10-minute tests in 60-second intervals; C.DAT: 5-minute
# tests in 30-second intervals (other shares and rates for the same counts).
# Conditions and sexes cycle, so that every crossed group has sessions.
awk -v seed=20240917 '
function between(lo, hi) { return lo + int(rand() * (hi - lo + 1)) }
BEGIN {
  srand(seed)
  split("A.DAT B.DAT C.DAT", names, " ")
  split("16 14 15", counts, " ")
  s = 0
  for (f = 1; f <= 3; f++) {
    name = names[f]
    minutes = name == "C.DAT" ? 5 : 10
    for (r = 1; r <= counts[f]; r++) {
      s++
      condition = 1 + s % 3
      sex = int(s / 3) % 2
      printf "S%02d   0622%02d %02d%02d00 %04d%2d %03d %03d %d OBS\r\n", s, 80 + f, 8 + r % 9, between(0, 59),
        between(220, 340), sex, minutes, minutes * 6, condition >> name
      for (b = 1; b <= 5; b++) {
        never = (b == 4 && condition == 3) || (b == 5 && (sex == 1 ? s != 4 : rand() < 0.4))
        time = 0
        for (i = 1; i <= 10; i++) {
          v[b, i] = never || rand() < 0.4 ? 0 : 25 * between(1, 8) * minutes
          time += v[b, i]
        }
        frequency[b] = time > 0 ? between(1, 5) : 0
      }
      for (b = 1; b <= 5; b++) printf "%d\r\n", frequency[b] >> name
      for (b = 1; b <= 5; b++) for (i = 1; i <= 10; i++) printf "%d\r\n", v[b, i] >> name
    }
  }
}'

files=(A.DAT B.DAT C.DAT)
"$binary" summary -q --by condition -o by_condition "${files[@]}" || { echo "summary --by condition failed"; exit 1; }
"$binary" summary -q --by condition --by selection -o by_condition_selection "${files[@]}" ||
  { echo "summary --by condition --by selection failed"; exit 1; }
"$binary" summary -q --by selection -o by_selection "${files[@]}" || { echo "summary --by selection failed"; exit 1; }
"$binary" export -q -o tables "${files[@]}" || { echo "export failed"; exit 1; }

run_client summary "python3-pandas python3-scipy" "r-base-core"
