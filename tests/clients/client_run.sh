# What the client tests share, sourced by each with its arguments
# (python|r BINARY): `here` (this folder), `kind`, `binary`, and a scratch
# folder `work`, the current one, removed at the end.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
kind=$1
binary=$(realpath "$2")
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The client's own check of `work`: NAME_python_test.py or NAME_r_test.R.
# Skips (exit 77), saying which Debian packages give the client, when its
# interpreter is missing.
run_client() {  # NAME, PYTHON_PACKAGES, R_PACKAGES
  local name=$1 python
  case "$kind" in
    python)
      python=/usr/bin/python3
      [ -x "$python" ] || python=$(command -v python3 || true)
      if [ -z "$python" ]; then echo "skipped: python3 is missing (Debian: $2)"; exit 77; fi
      "$python" "$here/${name}_python_test.py" "$work" ;;
    r)
      if ! command -v Rscript >/dev/null; then echo "skipped: R is missing (Debian: $3)"; exit 77; fi
      Rscript "$here/${name}_r_test.R" "$work" ;;
    *) echo "unknown client $kind" >&2; exit 2 ;;
  esac
}
