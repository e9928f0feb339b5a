#!/bin/bash
# The statistics library against R and Python on the same data: generates
# datasets with a fixed seed (groups with ties, two raters' scores and
# labels, count tables, and arguments of the distribution functions out to
# their tails), runs stats_probe on them, and has R (stats_r_test.R) and
# Python (stats_python_test.py) compute the same statistics and compare.
# Exit status 0 when both agree, 1 when either does not, 77 (skipped) when
# neither disagrees but a client or one of its packages is missing.
# Usage: stats_clients_test.sh STATS_PROBE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
probe=$1
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The generator: awk's own random numbers from a fixed seed; values on a
# grid of halves or whole numbers give ties.
awk -v seed=20240611 '
function normal() { return sqrt(-2 * log(1 - rand())) * cos(6.283185307179586 * rand()) }
function grid(v, step) { return step * int(v / step + (v >= 0 ? 0.5 : -0.5)) }
function between(lo, hi) { return lo + int(rand() * (hi - lo + 1)) }
# k groups of lo..hi values, group g centred on 10 + shift * g, on a grid of step.
function groups(set, k, lo, hi, shift, step,   g, i, n, line) {
  for (g = 1; g <= k; g++) {
    n = between(lo, hi)
    line = "group " set
    for (i = 0; i < n; i++) line = line " " grid(10 + shift * g + 3 * normal(), step)
    print line
  }
}
# Two raters of n items scored around 50: the second with a bias and more noise.
function raters(set, n, bias, noise,   i, truth, a, b) {
  a = "rater " set; b = "rater " set
  for (i = 0; i < n; i++) {
    truth = 50 + 10 * normal()
    a = a " " grid(truth + 3 * normal(), 0.1)
    b = b " " grid(truth + bias + noise * normal(), 0.1)
  }
  print a; print b
}
# Two raters labelling n items with codes 1..codes, agreeing on a share of them.
function labels(set, n, codes, share,   i, code, a, b) {
  a = "label " set; b = "label " set
  for (i = 0; i < n; i++) {
    code = between(1, codes)
    a = a " " code
    b = b " " (rand() < share ? code : between(1, codes))
  }
  print a; print b
}
# A size x size table of counts 0..top, with zero cells where rand() < zeros.
function table(set, size, top, zeros,   i, j, line) {
  for (i = 0; i < size; i++) {
    line = "row " set
    for (j = 0; j < size; j++) line = line " " (rand() < zeros ? 0 : between(1, top))
    print line
  }
}
function dist(name, a, b, c) { print "dist " name " " a (b == "" ? "" : " " b) (c == "" ? "" : " " c) }
BEGIN {
  srand(seed)
  groups("several", 4, 5, 30, 1, 0.5)
  groups("two", 2, 12, 20, 0.7, 1)
  groups("counts", 5, 3, 12, 0.4, 1)
  groups("apart", 2, 150, 200, 6, 0.001)  # p values far in the tail
  groups("pairs", 2, 2, 2, 1, 0.01)       # two values each
  print "group single 7.5"; groups("single", 1, 9, 9, 1, 0.5)
  print "group equal 4 4"; print "group equal 4 4 4"; print "group equal 4 4 4 4"
  print "group holed 1 2 3"; print "group holed"
  groups("alone", 1, 6, 6, 1, 0.5)
  raters("raters", 30, 2, 4)
  raters("few", 8, -1, 2)
  raters("two_items", 2, 1, 1)
  print "rater same 3 5 4 8 7"; print "rater same 3 5 4 8 7"
  print "rater constant 3 5 4 8 7"; print "rater constant 6 6 6 6 6"
  # An ICC interval whose approximate F has about 0.003 degrees of freedom: no finite bound.
  print "rater few_df 0 0.03"; print "rater few_df 0.05 0.03"
  labels("five", 60, 5, 0.7)
  labels("binary", 20, 2, 0.5)
  print "label one 3 3 3 3"; print "label one 3 3 3 3"
  print "label shifted 1 2 3 1 2 3 2"; print "label shifted 2 2 3 4 4 3 2"
  table("sparse", 5, 20, 0.3)
  table("full", 3, 40, 0)
  print "row unseen 4 7 0 2"; print "row unseen 0 0 0 0"; print "row unseen 3 1 0 9"; print "row unseen 6 2 0 1"
  print "row one_row 3 4 5"; print "row one_row 0 0 0"
  split("0.001 0.5 1 2 5 10 30 100 700 1400", xs); split("1 2 3 7.5 30 250", dfs)
  for (i in dfs) for (j in xs) dist("chisq_upper", xs[j], dfs[i])
  split("-40 -3 -0.5 0.1 1 2.5 8 50 100000", ts); split("1 2 4.5 10 37.3 200 5000 1000000", tdfs)
  for (i in tdfs) for (j in ts) { dist("t_upper", ts[j], tdfs[i]); dist("t_cdf", ts[j], tdfs[i]) }
  split("0.01 0.3 1 2.2 7 40 1000", fs); split("1 3 12.5 60", d1s); split("2 9 40 600", d2s)
  for (i in d1s) for (j in d2s) for (k in fs) { dist("f_upper", fs[k], d1s[i], d2s[j]); dist("f_cdf", fs[k], d1s[i], d2s[j]) }
  split("1e-10 0.001 0.025 0.3 0.5 0.7 0.975 0.999999", ps)
  for (i in tdfs) for (j in ps) dist("t_quantile", ps[j], tdfs[i])
  for (i in d1s) for (j in d2s) for (k in ps) dist("f_quantile", ps[k], d1s[i], d2s[j])
  split("-37 -20 -5 -1 0 0.3 2 8.5", zs)
  for (j in zs) { dist("normal_cdf", zs[j]); dist("normal_upper", zs[j]) }
}' > "$work/data.txt"

if ! "$probe" < "$work/data.txt" > "$work/probe.txt"; then
  echo "stats_probe failed on the generated data" >&2
  exit 1
fi

failed=0
skipped=0
run() {
  "$@"
  case $? in
    0) ;;
    77) skipped=1 ;;
    *) failed=1 ;;
  esac
}
if command -v Rscript >/dev/null; then
  run Rscript "$here/stats_r_test.R" "$work/data.txt" "$work/probe.txt"
else
  echo "skipped: R is missing (Debian: r-base-core r-cran-psych)"
  skipped=1
fi
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || true)
if [ -n "$python" ]; then
  run "$python" "$here/stats_python_test.py" "$work/data.txt" "$work/probe.txt"
else
  echo "skipped: python3 is missing (Debian: python3-pandas python3-scipy python3-sklearn python3-statsmodels)"
  skipped=1
fi
if [ "$failed" = 1 ]; then exit 1; fi
if [ "$skipped" = 1 ]; then exit 77; fi
exit 0
