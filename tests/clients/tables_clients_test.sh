#!/bin/bash
# The tables of export, summary and agree as pandas (read_csv, read_excel)
# or R (read.csv, read.delim, readxl) read them: texts that begin with a
# quote, hold one inside or none (file names, subjects, dates, observers),
# and the agreement of two observers whose ICC interval has no finite bound
# (one behaviour in two intervals, scored alike in one and 0 against 0.05 s
# in the other). Every TSV must read back as the CSV of the same tables
# does, every line a row; the interval's cells must be empty, its row
# saying why, and no table may hold NaN or infinity as a number. Skips,
# saying why, only when the interpreter or a package is missing.
# Usage: tables_clients_test.sh python|r BINARY
set -uo pipefail
source "$(dirname "$0")/client_run.sh"

# One behaviour, 2-minute tests in 60-second intervals.
printf '1\r\nGROOMING\r\n2\r\n60\r\n2\r\n2\r\nSALINE\r\nDRUG A\r\nGRAMS\r\nSEX\r\nMALE\r\nFEMALE\r\n' >SPEC.DOC
first='"OBS1.DAT'
second='OBS"2.DAT'
printf '%s\r\n' 'RAT01 010288 140500 1200 1 002 060 1 "OK' 1 0 3 \
  'RA"T2 "1"288 141000 1200 1 002 060 2 O"K' 2 250 0 \
  'RAT03 010288 141500 1200 1 002 060 1 XYZ' 1 0 700 >"$first"
printf '%s\r\n' 'RAT01 010288 140500 1200 1 002 060 1 "OK' 1 5 3 >"$second"

run() { "$binary" "$@" -q 2>>run.err || { echo "failed: $*"; cat run.err; exit 1; }; }
for format in csv tsv; do
  run export --format "$format" -o "export-$format" "$first" "$second"
  run summary --by subject --by date --format "$format" -o "summary-$format" "$first"
  run agree --format "$format" -o "agree-$format" "$first" "$second"
  run agree --format "$format" "$first" "$second" >"agree.$format"
done
run agree -o agree.xlsx "$first" "$second"
run summary --by subject -o summary.xlsx "$first"
run export -o export.xlsx "$first" "$second"
run agree "$first" "$second" >agree.txt

run_client tables "python3-pandas python3-openpyxl" "r-base-core r-cran-readxl"
