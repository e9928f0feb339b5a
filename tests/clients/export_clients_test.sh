#!/bin/bash
# Runs an export test of a real client: pandas (python) or R. Skips, saying
# why, only when the interpreter is missing. Debian's python3 is preferred to
# any other on the path, since Debian's pandas and openpyxl are installed for it.
# Usage: export_clients_test.sh python|r BINARY
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kind=$1
binary=$2
export LC_ALL=C.UTF-8
case "$kind" in
  python)
    python=/usr/bin/python3
    [ -x "$python" ] || python=$(command -v python3 || true)
    if [ -z "$python" ]; then echo "skipped: python3 is missing (Debian: python3-pandas python3-openpyxl)"; exit 77; fi
    exec "$python" "$here/export_pandas_test.py" "$binary" "$here/../export_fixture" ;;
  r)
    if ! command -v Rscript >/dev/null; then echo "skipped: R is missing (Debian: r-base-core r-cran-readxl)"; exit 77; fi
    exec Rscript "$here/export_r_test.R" "$binary" "$here/../export_fixture" ;;
esac
echo "unknown client $kind" >&2
exit 2
